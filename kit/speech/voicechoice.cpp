/*
 * Turns the language attribute of installed voices into a choice of one voice for a locale name.
 * chooseVoice splits each attribute into hexadecimal ids, has languageOfLangId look each one up in
 * a constant table, and scores the voice by how closely the result fits the wanted locale. The
 * lookup goes from the exact id to the bare language number, so an id whose country is not listed
 * still counts for its language. Nothing is kept between calls: the answer depends on the
 * arguments, the table and QLocale's own data alone.
 */
#include "speech/voicechoice.h"

#include <QStringView>
#include <algorithm>
#include <iterator>

namespace lexor::speech {

namespace {

// Windows language ids: the low ten bits name the language, the upper six
// the country or script. A row with an id below 0x400 stands for every id of
// that language not listed for itself; the rows of a language's countries
// follow only where one language is spoken in several, since only there can
// the country choose between voices.
struct LangIdRow {
    // Sixteen bits hold the largest id that languageOfLangId lets through, 0xffff.
    unsigned short id;
    // Three letters and the terminating zero: "fil" fills it.
    char language[4];
    // Two letters and the terminating zero; an empty string means that the id names no country.
    char territory[3];
};

// Ids must be unique, since the first match wins, but their order is free. A language that shares
// its number with another needs a row for each of its full ids: 0x0814 is "nn", and without its
// row the fallback to 0x14 would make it "nb".
constexpr LangIdRow kLangIds[] = {
    {0x01, "ar", ""},
    {0x02, "bg", ""},
    {0x03, "ca", ""},
    {0x04, "zh", ""},
    {0x05, "cs", ""},
    {0x06, "da", ""},
    {0x07, "de", ""},
    {0x08, "el", ""},
    {0x09, "en", ""},
    {0x0a, "es", ""},
    {0x0b, "fi", ""},
    {0x0c, "fr", ""},
    {0x0d, "he", ""},
    {0x0e, "hu", ""},
    {0x0f, "is", ""},
    {0x10, "it", ""},
    {0x11, "ja", ""},
    {0x12, "ko", ""},
    {0x13, "nl", ""},
    {0x14, "nb", ""},
    {0x15, "pl", ""},
    {0x16, "pt", ""},
    {0x17, "rm", ""},
    {0x18, "ro", ""},
    {0x19, "ru", ""},
    {0x1a, "hr", ""},
    {0x1b, "sk", ""},
    {0x1c, "sq", ""},
    {0x1d, "sv", ""},
    {0x1e, "th", ""},
    {0x1f, "tr", ""},
    {0x20, "ur", ""},
    {0x21, "id", ""},
    {0x22, "uk", ""},
    {0x23, "be", ""},
    {0x24, "sl", ""},
    {0x25, "et", ""},
    {0x26, "lv", ""},
    {0x27, "lt", ""},
    {0x28, "tg", ""},
    {0x29, "fa", ""},
    {0x2a, "vi", ""},
    {0x2b, "hy", ""},
    {0x2c, "az", ""},
    {0x2d, "eu", ""},
    {0x2f, "mk", ""},
    {0x32, "tn", ""},
    {0x34, "xh", ""},
    {0x35, "zu", ""},
    {0x36, "af", ""},
    {0x37, "ka", ""},
    {0x38, "fo", ""},
    {0x39, "hi", ""},
    {0x3a, "mt", ""},
    {0x3b, "se", ""},
    {0x3c, "ga", ""},
    {0x3e, "ms", ""},
    {0x3f, "kk", ""},
    {0x40, "ky", ""},
    {0x41, "sw", ""},
    {0x42, "tk", ""},
    {0x43, "uz", ""},
    {0x44, "tt", ""},
    {0x45, "bn", ""},
    {0x46, "pa", ""},
    {0x47, "gu", ""},
    {0x48, "or", ""},
    {0x49, "ta", ""},
    {0x4a, "te", ""},
    {0x4b, "kn", ""},
    {0x4c, "ml", ""},
    {0x4d, "as", ""},
    {0x4e, "mr", ""},
    {0x4f, "sa", ""},
    {0x50, "mn", ""},
    {0x51, "bo", ""},
    {0x52, "cy", ""},
    {0x53, "km", ""},
    {0x54, "lo", ""},
    {0x56, "gl", ""},
    {0x5b, "si", ""},
    {0x5e, "am", ""},
    {0x61, "ne", ""},
    {0x62, "fy", ""},
    {0x63, "ps", ""},
    {0x64, "fil", ""},
    {0x68, "ha", ""},
    {0x6a, "yo", ""},
    {0x6d, "ba", ""},
    {0x6e, "lb", ""},
    {0x70, "ig", ""},
    {0x7e, "br", ""},
    {0x80, "ug", ""},
    {0x81, "mi", ""},
    {0x82, "oc", ""},
    {0x83, "co", ""},
    {0x91, "gd", ""},
    // Arabic
    {0x0401, "ar", "SA"},
    {0x0801, "ar", "IQ"},
    {0x0c01, "ar", "EG"},
    {0x1001, "ar", "LY"},
    {0x1401, "ar", "DZ"},
    {0x1801, "ar", "MA"},
    {0x1c01, "ar", "TN"},
    {0x2001, "ar", "OM"},
    {0x2401, "ar", "YE"},
    {0x2801, "ar", "SY"},
    {0x2c01, "ar", "JO"},
    {0x3001, "ar", "LB"},
    {0x3401, "ar", "KW"},
    {0x3801, "ar", "AE"},
    {0x3c01, "ar", "BH"},
    {0x4001, "ar", "QA"},
    // Chinese
    {0x0404, "zh", "TW"},
    {0x0804, "zh", "CN"},
    {0x0c04, "zh", "HK"},
    {0x1004, "zh", "SG"},
    {0x1404, "zh", "MO"},
    // German
    {0x0407, "de", "DE"},
    {0x0807, "de", "CH"},
    {0x0c07, "de", "AT"},
    {0x1007, "de", "LU"},
    {0x1407, "de", "LI"},
    // English
    {0x0409, "en", "US"},
    {0x0809, "en", "GB"},
    {0x0c09, "en", "AU"},
    {0x1009, "en", "CA"},
    {0x1409, "en", "NZ"},
    {0x1809, "en", "IE"},
    {0x1c09, "en", "ZA"},
    {0x2009, "en", "JM"},
    {0x2809, "en", "BZ"},
    {0x2c09, "en", "TT"},
    {0x3009, "en", "ZW"},
    {0x3409, "en", "PH"},
    {0x4009, "en", "IN"},
    {0x4409, "en", "MY"},
    {0x4809, "en", "SG"},
    // Spanish
    {0x040a, "es", "ES"},
    {0x080a, "es", "MX"},
    {0x0c0a, "es", "ES"},
    {0x100a, "es", "GT"},
    {0x140a, "es", "CR"},
    {0x180a, "es", "PA"},
    {0x1c0a, "es", "DO"},
    {0x200a, "es", "VE"},
    {0x240a, "es", "CO"},
    {0x280a, "es", "PE"},
    {0x2c0a, "es", "AR"},
    {0x300a, "es", "EC"},
    {0x340a, "es", "CL"},
    {0x380a, "es", "UY"},
    {0x3c0a, "es", "PY"},
    {0x400a, "es", "BO"},
    {0x440a, "es", "SV"},
    {0x480a, "es", "HN"},
    {0x4c0a, "es", "NI"},
    {0x500a, "es", "PR"},
    {0x540a, "es", "US"},
    // French
    {0x040c, "fr", "FR"},
    {0x080c, "fr", "BE"},
    {0x0c0c, "fr", "CA"},
    {0x100c, "fr", "CH"},
    {0x140c, "fr", "LU"},
    {0x180c, "fr", "MC"},
    // Italian, Dutch, Norwegian (Bokmål and Nynorsk share one language number)
    {0x0410, "it", "IT"},
    {0x0810, "it", "CH"},
    {0x0413, "nl", "NL"},
    {0x0813, "nl", "BE"},
    {0x0414, "nb", "NO"},
    {0x0814, "nn", "NO"},
    {0x7814, "nn", ""},
    {0x7c14, "nb", ""},
    // Portuguese, Romanian, Russian, Swedish
    {0x0416, "pt", "BR"},
    {0x0816, "pt", "PT"},
    {0x0418, "ro", "RO"},
    {0x0818, "ro", "MD"},
    {0x0419, "ru", "RU"},
    {0x0819, "ru", "MD"},
    {0x041d, "sv", "SE"},
    {0x081d, "sv", "FI"},
    // Croatian, Bosnian and Serbian share one language number; the ids of
    // Serbia and Montenegro of old name no country that still exists.
    {0x041a, "hr", "HR"},
    {0x101a, "hr", "BA"},
    {0x141a, "bs", "BA"},
    {0x201a, "bs", "BA"},
    {0x781a, "bs", ""},
    {0x081a, "sr", ""},
    {0x0c1a, "sr", ""},
    {0x181a, "sr", "BA"},
    {0x1c1a, "sr", "BA"},
    {0x241a, "sr", "RS"},
    {0x281a, "sr", "RS"},
    {0x2c1a, "sr", "ME"},
    {0x301a, "sr", "ME"},
    {0x7c1a, "sr", ""},
    // Urdu, Malay, Bengali, Punjabi, Tamil
    {0x0420, "ur", "PK"},
    {0x0820, "ur", "IN"},
    {0x043e, "ms", "MY"},
    {0x083e, "ms", "BN"},
    {0x0445, "bn", "IN"},
    {0x0845, "bn", "BD"},
    {0x0446, "pa", "IN"},
    {0x0846, "pa", "PK"},
    {0x0449, "ta", "IN"},
    {0x0849, "ta", "LK"},
};

// A linear search for exactly this id, with no fallback of its own. The pointer goes into the
// constant table, so it stays valid and is not to be freed; null means no row.
const LangIdRow* findRow(unsigned id)
{
    const auto it = std::find_if(std::begin(kLangIds), std::end(kLangIds),
                                 [id](const LangIdRow& r) { return r.id == id; });
    return it == std::end(kLangIds) ? nullptr : it;
}

}  // namespace

// Two examples: 0x809 has a row and gives English, United Kingdom; 0x4c09 has none, so its low ten
// bits, 9, give English with AnyTerritory.
VoiceLanguage languageOfLangId(unsigned id)
{
    VoiceLanguage result;
    // Without this bound the mask below would drop the excess bits, and 0x10409 would pass for
    // English.
    if (id > 0xffff)
        return result;
    const LangIdRow* row = findRow(id);
    // Noted before the fallback replaces row, after which the two cases could not be told apart.
    const bool exact = row != nullptr;
    // Language number 0 is none: 0x400 and 0x800 are the user's and the
    // system's default.
    if (!row && (id & 0x3ff) != 0)
        row = findRow(id & 0x3ff);
    if (!row)
        return result;
    // The code must be one QLocale knows, or the result is AnyLanguage and the row matches no
    // voice.
    result.language = QLocale::codeToLanguage(QString::fromLatin1(row->language));
    if (exact && row->territory[0])
        result.territory = QLocale::codeToTerritory(QString::fromLatin1(row->territory));
    return result;
}

// For "en_GB", voices with "409;9" and "809" score 1 and 2, so the result is 1; for "en", which
// QLocale completes to the United States, they score 2 and 1, and the result is 0. The index
// counts in the caller's list, so SapiEngine must keep its tokens in the same order as the
// descriptions it passes.
int chooseVoice(const QList<VoiceToken>& voices, const QString& language)
{
    const QLocale wanted(language);
    // A name QLocale cannot read becomes C. AnyLanguage has to stop here because unknown ids give
    // it too, and would otherwise count as a match in the loop.
    if (wanted.language() == QLocale::C || wanted.language() == QLocale::AnyLanguage)
        return -1;
    // Starting at 0 keeps a voice without any matching id from replacing -1.
    int best = -1, bestScore = 0;
    for (qsizetype i = 0; i < voices.size(); ++i) {
        int score = 0;
        // An empty attribute still yields one empty part, which fails to parse and leaves the
        // score at 0.
        for (const QStringView part : QStringView(voices[i].languages).split(u';')) {
            bool ok = false;
            // Base 16 whatever the digits look like: "409" is 0x409, not decimal 409. Text that is
            // no number, or one too large for unsigned, clears ok.
            const unsigned id = part.trimmed().toUInt(&ok, 16);
            if (!ok)
                continue;
            const VoiceLanguage spoken = languageOfLangId(id);
            if (spoken.language != wanted.language())
                continue;
            // 2 for language and country, 1 for language alone. The maximum makes the order of the
            // parts irrelevant: with "409;9" and "en_US" the neutral 9 does not lower the 2 from
            // 409.
            score = std::max(score, spoken.territory == wanted.territory() ? 2 : 1);
        }
        // Strictly greater, so the earlier of two equal voices stays, while a later match of the
        // country still replaces one of the language alone.
        if (score > bestScore) {
            best = int(i);
            bestScore = score;
        }
    }
    return best;
}

}  // namespace lexor::speech
