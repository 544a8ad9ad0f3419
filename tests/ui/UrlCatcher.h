#pragma once

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QUrl>

#include "platform/Platform.h"

// Takes the web addresses the program asks the desktop to open, so that the
// tests see them and no browser starts. Where the program goes through Qt
// (QDesktopServices) the catcher takes Qt's place; on Windows it goes to the
// shell, and the catcher takes the shell's place.
class UrlCatcher final : public QObject {
    Q_OBJECT
public:
    explicit UrlCatcher(const QString& scheme = QStringLiteral("https")) : m_scheme(scheme)
    {
#ifdef Q_OS_WIN
        stromarix::ui::platform::SetWebAddressOpener(
            [this](const QString& address) { open(QUrl(address)); });
#else
        QDesktopServices::setUrlHandler(m_scheme, this, "open");
#endif
    }
    ~UrlCatcher() override
    {
#ifdef Q_OS_WIN
        stromarix::ui::platform::SetWebAddressOpener({});
#else
        QDesktopServices::unsetUrlHandler(m_scheme);
#endif
    }

    QList<QUrl> urls;

public slots:
    void open(const QUrl& url)
    {
        urls.append(url);
    }

private:
    QString m_scheme;
};
