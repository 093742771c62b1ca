// Learning that adapts ([Extras] Adapt=1) beside the word window: the store
// of the loaded dictionary's progress, the choice of the next word, the word
// on screen and the learner's answers to it. The word window runs it from
// its cycle and keeps what is seen of it (the click hint, "Успехи").
#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "learn/chooser.h"
#include "learn/report.h"
#include "progress/store.h"

namespace lexor::dict {
class WordList;
}

namespace lexor::forms {

class Learning {
public:
    // Before the word list is read anew from `dictionary`: the store, the
    // cards and the word on screen go first, since the chooser reads the list.
    void beforeLoad(const QString& dictionary);
    // After a load: opens the store of the dictionary and reads its cards,
    // with `adapt` on and at least two entries in `list` (which the chooser
    // reads until the next load). A store that cannot be opened or read is
    // reported once a run, and the words come in plain order.
    void start(const lexor::dict::WordList& list, bool adapt, double retention);
    // The store is open: a click answers the word on screen, and due words
    // come first.
    bool on() const { return store_ != nullptr; }

    // The entry to show, new words looked for from `from`; nullopt when
    // there is none.
    std::optional<lexor::learn::Chooser::Choice> choose(int from) const;
    // `entry` is on screen now, not yet answered.
    void shown(int entry);
    // Stores the answer to the word on screen, before it goes. False, with
    // nothing done, when there is no word on screen to answer.
    bool answer(bool knew);
    // The word on screen goes: a word not answered was only seen.
    void takenOff();
    // The figures of "Успехи", while on(); nullopt when the answers cannot
    // be read, which is reported.
    std::optional<lexor::learn::Report> report() const;

private:
    // Forgets the store, the cards and the word on screen.
    void close();
    // Reports a failure of the store, once a run.
    void reportOnce(const QString& text);

    double retention_ = 0.9;
    // The store of the loaded dictionary's progress; null: plain order.
    std::unique_ptr<lexor::progress::Store> store_;
    lexor::learn::Chooser chooser_;
    // The dictionary file the word list was read from.
    QString dictionary_;
    int shown_ = 0;  // the entry on screen; 0: none
    bool answered_ = false;
    bool errorShown_ = false;
};

}  // namespace lexor::forms
