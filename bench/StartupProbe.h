// For the start-up benchmark: once a window has been drawn for the first time, writes the
// monotonic clock in nanoseconds to standard output and ends the program.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QWidget>

#include <cstdio>
#include <ctime>

class StartupProbe : public QObject {
  public:
    explicit StartupProbe(QWidget* window) : QObject(window) { window->installEventFilter(this); }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !reported_) {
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
        }
        return false;
    }

  private:
    bool reported_ = false;
};

// Watches a form of the control layer on the Qt back end.
template <class Form>
void StartStartupProbe(Form& form) {
    new StartupProbe(static_cast<QWidget*>(form.Handle()));
}
