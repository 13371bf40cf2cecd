// Catches the links handed to the system's handler: Qt's URL handler for mailto.
#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include "QtText.h"
#include "WindowDriver.h"

namespace {

class LinkSink : public QObject {
    Q_OBJECT
  public:
    explicit LinkSink(std::vector<std::u16string>& links) : links_(links) {}
  public slots:
    void Open(const QUrl& url) { links_.push_back(ToU16String(url.toString())); }

  private:
    std::vector<std::u16string>& links_;
};

LinkSink* sink = nullptr;

}  // namespace

driver::LinkCatcher::LinkCatcher() {
    sink = new LinkSink(links);
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), sink, "Open");
}

driver::LinkCatcher::~LinkCatcher() {
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    delete sink;
    sink = nullptr;
}

#include "QtLinkCatcher.moc"
