// For the start-up benchmark, linked into a probe build of a Qt program (never into the program
// itself): once the program's first window has been drawn for the first time, writes the
// monotonic clock in nanoseconds to standard output and ends the program. It hooks in when the
// application object is made, so the program's own code knows nothing of it.
#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QWidget>

#include <cstdio>
#include <ctime>

namespace {

class StartupProbe : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || reported_ || !watched->isWidgetType() ||
            !static_cast<QWidget*>(watched)->isWindow()) {
            return false;
        }
        reported_ = true;
        // After this paint has reached the screen.
        QMetaObject::invokeMethod(
            this,
            [] {
                timespec now{};
                clock_gettime(CLOCK_MONOTONIC, &now);
                std::printf("%lld\n",
                            static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
                std::fflush(stdout);
                QCoreApplication::exit(0);
            },
            Qt::QueuedConnection);
        return false;
    }

  private:
    bool reported_ = false;
};

void StartStartupProbe() {
    QCoreApplication* application = QCoreApplication::instance();
    application->installEventFilter(new StartupProbe(application));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartStartupProbe)
