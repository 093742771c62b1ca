// Which installed voice speaks a language, as Windows' speech API (SAPI)
// describes its voices: each by a token id and a language attribute that
// lists Windows language ids in hexadecimal, "409;9" for English (United
// States) and English. Plain Qt Core, so that every system builds and tests
// it, while only the Windows speech module asks it.
#pragma once

#include <QList>
#include <QLocale>
#include <QString>

namespace lexor::speech {

struct VoiceToken {
    QString id;
    QString languages;  // the token's Attributes\Language value, as stored
};

// The language and country of a Windows language id (0x809: English, United
// Kingdom); a neutral id (9) or one of an unknown country gives
// QLocale::AnyTerritory, an unknown language QLocale::AnyLanguage.
struct VoiceLanguage {
    QLocale::Language language = QLocale::AnyLanguage;
    QLocale::Territory territory = QLocale::AnyTerritory;
};
VoiceLanguage languageOfLangId(unsigned id);

// The index in `voices` of the voice for `language` (a locale name such as
// "en" or "en_GB"), -1 when none speaks it. A voice of the country named
// comes first (with none named, of the language's main country, as QLocale
// has it: "en" is the United States); else the first voice of the language.
// An attribute or a part of one that is no language id is passed over.
int chooseVoice(const QList<VoiceToken>& voices, const QString& language);

}  // namespace lexor::speech
