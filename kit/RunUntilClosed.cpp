#include "kit/RunUntilClosed.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QWidget>

namespace lexor::kit {

namespace {

// Ends the loop when the window is hidden by the program (a close), not when
// the window system hides it (minimising).
class HideWatcher : public QObject {
public:
    HideWatcher(QWidget* w, QEventLoop* loop) : window_(w), loop_(loop) {}

protected:
    bool eventFilter(QObject* obj, QEvent* event) override
    {
        if (obj == window_ && event->type() == QEvent::Hide && !event->spontaneous())
            loop_->quit();
        return false;
    }

private:
    QWidget* window_;
    QEventLoop* loop_;
};

}  // namespace

void RunUntilClosed(QWidget* window)
{
    QPointer<QWidget> guard(window);
    QEventLoop loop;
    HideWatcher watcher(window, &loop);
    window->installEventFilter(&watcher);
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window->setWindowModality(Qt::NonModal);
    window->show();
    window->raise();
    window->activateWindow();
    if (window->isVisible())
        loop.exec();
    if (guard)
        guard->removeEventFilter(&watcher);
}

}  // namespace lexor::kit
