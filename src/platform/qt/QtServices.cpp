// Boxes, the clipboard and the shell on Qt (on Linux: the desktop's opener takes links).
#include "QtServices.h"

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QUrl>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "Backend.h"
#include "QtCommon.h"

QWidget* ActiveOwner() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (QWidget* active = QApplication::activeWindow()) return active;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->windowType() == Qt::Window) return window;
    }
    return nullptr;
}

void ShowMessageBox(TBoxIcon icon, std::u16string_view text, std::u16string_view caption) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // No window can be shown: the message still reaches the user.
        std::fprintf(stderr, "%s\n", ToQString(text).toLocal8Bit().constData());
        return;
    }
    QMessageBox box(icon == TBoxIcon::Error ? QMessageBox::Critical : QMessageBox::Information,
                    ToQString(caption), ToQString(text), QMessageBox::Ok, ActiveOwner());
    box.setTextFormat(Qt::PlainText);  // a path or message is never markup
    // An address or a path in a box can be selected and copied.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box.exec();
}

void SetClipboardText(std::u16string_view paneText) {
    QString text = ToQString(paneText);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QGuiApplication::clipboard()->setText(text);
}

bool OpenLink(std::u16string_view link) {
    // The desktop's opener (xdg-open) tells by its exit status whether a program took the
    // link. It runs in a child of its own session, so that a mail program it starts outlives
    // this one; a child still running after a while has found its program.
    const QByteArray argument = QUrl(ToQString(link)).toEncoded();
    int verdictPipe[2];
    if (pipe2(verdictPipe, O_CLOEXEC) != 0) return false;
    const pid_t child = fork();
    if (child == 0) {
        close(verdictPipe[0]);
        setsid();
        // Started with child signals ignored, the system would reap the opener itself, and its
        // exit status could not be read.
        signal(SIGCHLD, SIG_DFL);
        char verdict = 'n';
        const pid_t opener = fork();
        if (opener == 0) {
            const int devNull = open("/dev/null", O_RDWR);
            if (devNull >= 0) {
                dup2(devNull, 0);
                dup2(devNull, 1);
            }
            execlp("xdg-open", "xdg-open", argument.constData(), static_cast<char*>(nullptr));
            _exit(127);
        }
        if (opener > 0) {
            verdict = 'y';
            for (int i = 0; i < 60; ++i) {  // up to 3 s
                int status = 0;
                if (waitpid(opener, &status, WNOHANG) == opener) {
                    verdict = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 'y' : 'n';
                    break;
                }
                usleep(50'000);
            }
        }
        (void)!write(verdictPipe[1], &verdict, 1);
        _exit(0);
    }
    close(verdictPipe[1]);
    char verdict = 'n';
    if (child > 0) {
        while (read(verdictPipe[0], &verdict, 1) < 0 && errno == EINTR) {
        }
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    close(verdictPipe[0]);
    return verdict == 'y';
}
