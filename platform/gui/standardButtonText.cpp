#include "platform/gui/standardButtonText.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <map>
#include <memory>

namespace {

// The untranslated texts the toolkit's platform theme uses for its standard buttons.
const char* sourceText(int buttonId)
{
    switch (buttonId) {
    case 1: return "OK";
    case 2: return "Cancel";
    case 3: return "Abort";
    case 4: return "Retry";
    case 5: return "Ignore";
    case 6: return "&Yes";
    case 7: return "&No";
    case 9: return "Help";
    default: return nullptr;
    }
}

// One translator per language, loaded on first use and kept for the run. Only the system's is
// installed into the application (InstallSystemToolkitTexts); the program's own texts never go
// through the toolkit's translation.
QTranslator* translatorFor(const std::string& language)
{
    static std::map<std::string, std::unique_ptr<QTranslator>> cache;
    auto it = cache.find(language);
    if (it != cache.end())
        return it->second.get();
    auto translator = std::make_unique<QTranslator>();
    const QLocale locale = language.empty() ? QLocale::system() : QLocale(QString::fromStdString(language));
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder))
        translator.reset();
    QTranslator* raw = translator.get();
    cache.emplace(language, std::move(translator));
    return raw;
}

} // namespace

std::string StandardButtonText(int buttonId, const std::string& language)
{
    const char* source = sourceText(buttonId);
    if (source == nullptr)
        return {};
    QString text;
    if (QTranslator* translator = translatorFor(language))
        text = translator->translate("QPlatformTheme", source);
    if (text.isEmpty())
        text = QString::fromLatin1(source);
    return text.toStdString();
}

void InstallSystemToolkitTexts()
{
    static bool installed = false;
    if (installed || QCoreApplication::instance() == nullptr)
        return;
    if (QTranslator* translator = translatorFor({}))
        installed = QCoreApplication::installTranslator(translator);
}

std::string StandardDialogText(const char* context, const char* source, const std::string& language)
{
    QString text;
    if (QTranslator* translator = translatorFor(language))
        text = translator->translate(context, source);
    if (text.isEmpty())
        text = QString::fromUtf8(source);
    return text.toStdString();
}
