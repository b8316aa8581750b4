#include "app/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace {
std::unique_ptr<QTranslator>& ours() {
    static std::unique_ptr<QTranslator> t;
    return t;
}
std::unique_ptr<QTranslator>& qts() {
    static std::unique_ptr<QTranslator> t;
    return t;
}

void remove(std::unique_ptr<QTranslator>& t) {
    if (t)
        QCoreApplication::removeTranslator(t.get());
    t.reset();
}

// "de-DE" → "de"; "C" and English end the search, since English is what the
// program is written in.
QString languageOf(const QString& uiLanguage) {
    return uiLanguage.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0).toLower();
}
} // namespace

QString installTranslations(const QLocale& locale) {
    remove(ours());
    remove(qts());
    if (locale.language() == QLocale::C)
        return {};
    // The user's languages in order of preference: the first one we have
    // wins, and English (the source) wins over anything after it.
    for (const QString& ui : locale.uiLanguages()) {
        const QString lang = languageOf(ui);
        if (lang.isEmpty() || lang == QLatin1String("c") || lang == QLatin1String("en"))
            return {};
        auto program = std::make_unique<QTranslator>();
        if (!program->load(QStringLiteral(":/i18n/pelloran_") + lang))
            continue;
        QCoreApplication::installTranslator(program.get());
        ours() = std::move(program);
        // Qt's own texts; without them (package not installed) the standard
        // buttons stay English, which is still usable.
        auto qt = std::make_unique<QTranslator>();
        if (qt->load(QStringLiteral("qtbase_") + lang,
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(qt.get());
            qts() = std::move(qt);
        }
        return lang;
    }
    return {};
}
