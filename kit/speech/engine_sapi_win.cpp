// Speech through Windows' own speech API (SAPI 5): one ISpVoice for the
// run, the voice chosen by the language attribute of the installed voices'
// tokens. COM lives on the module's thread, which made the engine.
#include <windows.h>

#include <objbase.h>
#include <sapi.h>
#include <utility>
#include <vector>

#include "speech/speechabi.h"
#include "speech/voicechoice.h"
#include "speechengine.h"

namespace lexor::speech {

namespace {

// A COM interface pointer that releases what it holds.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    ~ComPtr() { reset(); }

    void reset()
    {
        if (p_)
            std::exchange(p_, nullptr)->Release();
    }
    // For a call that hands out a pointer.
    T** out()
    {
        reset();
        return &p_;
    }
    void** outVoid() { return reinterpret_cast<void**>(out()); }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

// A string that SAPI allocated for the caller.
QString takeString(LPWSTR s)
{
    if (!s)
        return {};
    const QString result = QString::fromWCharArray(s);
    CoTaskMemFree(s);
    return result;
}

struct InstalledVoice {
    ComPtr<ISpObjectToken> token;
    VoiceToken described;
};

// The voices SAPI lists (its voices category); none when it cannot list
// them.
std::vector<InstalledVoice> installedVoices()
{
    std::vector<InstalledVoice> voices;
    ComPtr<ISpObjectTokenCategory> category;
    if (FAILED(CoCreateInstance(__uuidof(SpObjectTokenCategory), nullptr, CLSCTX_INPROC_SERVER,
                                __uuidof(ISpObjectTokenCategory), category.outVoid()))
        || FAILED(category->SetId(SPCAT_VOICES, FALSE)))
        return voices;
    ComPtr<IEnumSpObjectTokens> tokens;
    if (FAILED(category->EnumTokens(nullptr, nullptr, tokens.out())) || !tokens)
        return voices;
    // Bounded, in case an enumerator never says it is done.
    for (int i = 0; i < 1000; ++i) {
        InstalledVoice voice;
        if (tokens->Next(1, voice.token.out(), nullptr) != S_OK || !voice.token)
            break;
        LPWSTR id = nullptr;
        if (SUCCEEDED(voice.token->GetId(&id)))
            voice.described.id = takeString(id);
        ComPtr<ISpDataKey> attributes;
        if (SUCCEEDED(voice.token->OpenKey(SPTOKENKEY_ATTRIBUTES, attributes.out())) && attributes) {
            LPWSTR languages = nullptr;
            if (SUCCEEDED(attributes->GetStringValue(L"Language", &languages)))
                voice.described.languages = takeString(languages);
        }
        voices.push_back(std::move(voice));
    }
    return voices;
}

class SapiEngine : public Engine {
public:
    SapiEngine()
    {
        const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        // Only a successful call is ours to undo; a thread already in
        // another apartment can still make the voice.
        comOurs_ = SUCCEEDED(hr);
        if (comOurs_ || hr == RPC_E_CHANGED_MODE)
            CoCreateInstance(__uuidof(SpVoice), nullptr, CLSCTX_ALL, __uuidof(ISpVoice), voice_.outVoid());
    }

    ~SapiEngine() override
    {
        voice_.reset();
        if (comOurs_)
            CoUninitialize();
    }

    int speak(const QString& language, const QString& text) override
    {
        if (!voice_)
            return kLexorNoEngine;
        // Asked again for every word: a voice installed meanwhile is found.
        const std::vector<InstalledVoice> voices = installedVoices();
        QList<VoiceToken> described;
        described.reserve(voices.size());
        for (const InstalledVoice& v : voices)
            described.append(v.described);
        const int chosen = chooseVoice(described, language);
        if (chosen < 0)
            return kLexorNoVoice;
        if (!voiceSet_ || described[chosen].id != currentVoice_) {
            // The word still being spoken goes first, so that the change of
            // voice never waits for it to end.
            voice_->Speak(nullptr, SPF_PURGEBEFORESPEAK, nullptr);
            if (FAILED(voice_->SetVoice(voices[chosen].token.get())))
                return kLexorNoVoice;
            voiceSet_ = true;
            currentVoice_ = described[chosen].id;
        }
        // Returns once the text is queued; the word before, if still being
        // spoken, is cut short. The text is the user's, never markup.
        const HRESULT hr = voice_->Speak(reinterpret_cast<LPCWSTR>(text.utf16()),
                                         SPF_ASYNC | SPF_PURGEBEFORESPEAK | SPF_IS_NOT_XML, nullptr);
        return SUCCEEDED(hr) ? kLexorSpoken : kLexorNoEngine;
    }

private:
    bool comOurs_ = false;
    ComPtr<ISpVoice> voice_;
    bool voiceSet_ = false;
    QString currentVoice_;
};

}  // namespace

std::unique_ptr<Engine> makeEngine() { return std::make_unique<SapiEngine>(); }

}  // namespace lexor::speech
