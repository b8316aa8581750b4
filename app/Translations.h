#pragma once
// The program's texts in the user's language: our own catalogue (embedded) and
// Qt's own (standard buttons and dialogs). English is the source language, so
// nothing is loaded for English, the C locale, or a language we do not ship.
#include <QLocale>
#include <QString>

// Replaces whatever an earlier call installed with the catalogues for the
// first of `locale`'s UI languages that we ship. Returns that language ("de"),
// or an empty string when the program stays in English.
QString installTranslations(const QLocale& locale = QLocale::system());
