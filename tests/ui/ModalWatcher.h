#pragma once

// Answers modal boxes the way Qt's own message box tests do: a short timer
// looks for QApplication::activeModalWidget(), notes what a message box says
// and closes it. A test may queue handlers for the next modal windows; one
// that needs no handler is closed all the same, so no test hangs on a box.

#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <deque>
#include <functional>

struct SeenBox {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

class ModalWatcher final : public QObject {
public:
    using Handler = std::function<void(QWidget*)>;

    ModalWatcher()
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, &ModalWatcher::Tick);
        m_timer.start();
    }

    // Runs on the next modal window that appears, while it is open; the
    // watcher closes it afterwards if the handler did not.
    void Expect(Handler handler) { m_handlers.push_back(std::move(handler)); }

    const QList<SeenBox>& Boxes() const { return m_boxes; }
    int HandlersLeft() const { return static_cast<int>(m_handlers.size()); }
    void Clear()
    {
        m_boxes.clear();
        m_handlers.clear();
    }

private:
    void Tick()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || m_open.contains(modal) || !modal->isVisible())
            return;
        m_open.append(modal);
        // Queued, not run from the timer: a handler may open a nested box,
        // and a timer does not fire again while its own slot runs.
        QMetaObject::invokeMethod(
            this, [this, modal, guard = QPointer<QWidget>(modal)] { Handle(modal, guard); },
            Qt::QueuedConnection);
    }

    void Handle(QWidget* key, const QPointer<QWidget>& modal)
    {
        if (modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal.data()))
                m_boxes.append(
                    {box->windowTitle(), box->text(), box->icon(), box->standardButtons()});
            if (!m_handlers.empty()) {
                const Handler handler = std::move(m_handlers.front());
                m_handlers.pop_front();
                handler(modal.data());
            }
        }
        if (modal && modal->isVisible()) {
            auto* box = qobject_cast<QMessageBox*>(modal.data());
            if (box && box->button(QMessageBox::Ok))
                box->button(QMessageBox::Ok)->click();
            else
                modal->close();
        }
        m_open.removeAll(key);
    }

    QTimer m_timer;
    QList<QWidget*> m_open;
    std::deque<Handler> m_handlers;
    QList<SeenBox> m_boxes;
};
