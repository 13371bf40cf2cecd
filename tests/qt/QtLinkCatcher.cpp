// Catches the links handed to the system's handler: a stand-in for the desktop's opener
// (xdg-open) first on PATH, which writes each link to a file and takes it, or refuses it as
// the opener does when no program handles the link.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUrl>

#include <memory>

#include "QtCommon.h"
#include "WindowDriver.h"

namespace {

struct StandIn {
    QTemporaryDir folder;
    QByteArray oldPath;
};

std::unique_ptr<StandIn> standIn;

QString LinksFile() {
    return standIn->folder.filePath(QStringLiteral("links"));
}

}  // namespace

driver::LinkCatcher::LinkCatcher(bool refuseLinks) : refuse(refuseLinks) {
    standIn = std::make_unique<StandIn>();
    QFile script(standIn->folder.filePath(QStringLiteral("xdg-open")));
    if (script.open(QIODevice::WriteOnly)) {
        QTextStream out(&script);
        out << "#!/bin/sh\n"
            << "printf '%s\\n' \"$1\" >> '" << LinksFile() << "'\n"
            << (refuse ? "exit 3\n" : "exit 0\n");
    }
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    standIn->oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(standIn->folder.path()) + ":" + standIn->oldPath);
}

driver::LinkCatcher::~LinkCatcher() {
    qputenv("PATH", standIn->oldPath);
    standIn.reset();
}

std::vector<std::u16string> driver::LinkCatcher::Links() const {
    std::vector<std::u16string> found;
    QFile file(LinksFile());
    if (!file.open(QIODevice::ReadOnly)) return found;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.isEmpty()) found.push_back(ToU16String(QUrl::fromEncoded(line).toString()));
    }
    return found;
}
