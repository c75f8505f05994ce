/*
 * Opens a target through a test handler when one is set, otherwise through the desktop; web and
 * mail addresses go out as URLs, and anything else must be an existing file.
 */
#include "platform/gui/shellOpen.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {
std::function<bool(const std::string&)>& handler()
{
    static std::function<bool(const std::string&)> h;
    return h;
}
} // namespace

bool DesktopOpen(const std::string& target)
{
    if (target.empty())
        return false;
    if (handler())
        return handler()(target);
    const QString t = QString::fromStdString(target);
    const QString lower = t.toLower();
    if (lower.startsWith(QStringLiteral("http://")) || lower.startsWith(QStringLiteral("https://")) ||
        lower.startsWith(QStringLiteral("mailto:")))
        return QDesktopServices::openUrl(QUrl(t, QUrl::StrictMode));
    const QFileInfo info(t);
    if (!info.exists())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

void SetDesktopOpenHandler(std::function<bool(const std::string&)> h)
{
    handler() = std::move(h);
}
