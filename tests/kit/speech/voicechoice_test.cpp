// Which SAPI voice speaks a language, from the voices' language attributes
// as Windows stores them (hexadecimal language ids: 409 English (United
// States), 809 English (United Kingdom), 9 English, 419 Russian (Russia),
// C0C French (Canada), 804 Chinese (China), 404 Chinese (Taiwan), 41A
// Croatian (Croatia), 241A Serbian (Serbia)).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "speech/voicechoice.h"

namespace {

using Voices = std::vector<std::pair<const char*, const char*>>;  // token id, Language attribute

// The id of the voice chosen, "" for none.
std::string chosen(const Voices& voices, const char* language)
{
    QList<lexor::speech::VoiceToken> tokens;
    for (const auto& [id, languages] : voices)
        tokens.append({QString::fromLatin1(id), QString::fromLatin1(languages)});
    const int i = lexor::speech::chooseVoice(tokens, QString::fromLatin1(language));
    return i < 0 ? std::string() : tokens.at(i).id.toStdString();
}

struct Case {
    const char* what;
    Voices voices;
    const char* language;
    const char* expected;
};

TEST(VoiceChoice, CountryNamedThenLanguage)
{
    const Voices usFirst{{"US", "409;9"}, {"UK", "809"}};
    const Voices ukFirst{{"UK", "809"}, {"US", "409;9"}};
    const Case cases[] = {
        {"one voice, the language alone", {{"US", "409;9"}}, "en", "US"},
        {"one voice, its country", {{"US", "409;9"}}, "en_US", "US"},
        {"one voice of another country still speaks", {{"US", "409;9"}}, "en_GB", "US"},
        {"a neutral id speaks for every country", {{"EN", "9"}}, "en_GB", "EN"},
        {"the country named", usFirst, "en_GB", "UK"},
        {"the country named, written with a hyphen", usFirst, "en-GB", "UK"},
        {"the country named, first", ukFirst, "en_US", "US"},
        {"no country named: the language's main one", ukFirst, "en", "US"},
        {"a country no voice has: the first voice", ukFirst, "en_AU", "UK"},
        {"another language: none", usFirst, "ru", ""},
        {"Russian among English", {{"US", "409;9"}, {"RU", "419"}}, "ru", "RU"},
        {"letters in either case, spaces around", {{"FR", "40c"}, {"CA", " C0C ; c "}}, "fr_CA", "CA"},
        {"a country of a language of many", {{"CN", "804"}, {"TW", "404"}}, "zh_TW", "TW"},
        {"a country unknown here is still the language", {{"HK", "3C09"}}, "en", "HK"},
        {"one number, three languages: Serbian", {{"HR", "41a"}, {"SR", "241a"}}, "sr", "SR"},
        {"one number, three languages: Croatian", {{"SR", "241a"}, {"HR", "41a"}}, "hr", "HR"},
        {"one number, three languages: Bosnian", {{"HR", "41a"}, {"SR", "241a"}}, "bs", ""},
        {"no voices", {}, "en", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(chosen(c.voices, c.language), c.expected);
    }
}

TEST(VoiceChoice, WhatIsNoLanguageChoosesNothing)
{
    // Attributes a voice may carry, or lack, that name no language; the
    // good voice after them is the one chosen.
    const Voices odd{{"empty", ""},       {"separators", ";;"},      {"words", "English"}, {"negative", "-409"},
                     {"beyond", "10409"}, {"defaults", "0;400;800"}, {"unknown", "3ff"}};
    EXPECT_EQ(chosen(odd, "en"), "");
    Voices withEnglish = odd;
    withEnglish.emplace_back("EN", "xyz;409");
    EXPECT_EQ(chosen(withEnglish, "en"), "EN");

    // A language Speak cannot name matches no voice, not even a neutral one.
    for (const char* language : {"", "xx", "C", "409"}) {
        SCOPED_TRACE(language);
        EXPECT_EQ(chosen({{"US", "409;9"}, {"neutral", "0"}}, language), "");
    }
}

}  // namespace
