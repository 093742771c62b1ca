/*
 * Ties the store of learning progress to the chooser that picks words, and carries one word at a
 * time through its stay on screen. A load runs beforeLoad, then start, which fills the chooser
 * from the stored cards. After that each word passes through choose, shown, perhaps answer, and
 * takenOff; shown_ and answered_ carry its state between these calls. Failures to write are
 * reported, but the chooser is still updated, so learning goes on in memory.
 */
#include "tray/Learning.h"

#include <utility>

#include "dict/dictcodec.h"
#include "kit/ErrorReport.h"
#include "kit/Seams.h"
#include "learn/card.h"
#include "settings/settingsplace.h"

namespace lexor::forms {

using kit::ReportError;

void Learning::close()
{
    store_.reset();
    chooser_ = {};
    shown_ = 0;
}

void Learning::beforeLoad(const QString& dictionary)
{
    close();
    dictionary_ = dictionary;
}

void Learning::start(const dict::WordList& list, bool adapt, double retention)
{
    close();
    retention_ = retention;
    const int total = list.total();
    if (!adapt || total < 2)
        return;
    // One progress file lies beside the settings; the dictionary's path is passed along to open
    // the store for it.
    const QString file = progress::storeFileBeside(kit::seams().settingsPath());
    progress::OpenResult opened = kit::seams().openProgress(file, dictionary_);
    const QString shown = settings::nativePath(file);
    // Reported every time, not through reportOnce: a renamed file matters to the user even after
    // an earlier failure, and the store may still have opened.
    if (!opened.setAside.isEmpty())
        ReportError(QStringLiteral("Файл прогресса обучения \"") + shown + QStringLiteral("\" переименован в \"")
                    + settings::nativePath(opened.setAside) + QStringLiteral("\": ") + opened.damage
                    + QStringLiteral(". Прогресс начат заново; словарь не затронут."));
    if (!opened.store) {
        reportOnce(QStringLiteral("Не удалось открыть файл прогресса обучения \"") + shown + QStringLiteral("\": ")
                   + opened.error + QStringLiteral(". Слова показываются по порядку."));
        return;
    }
    learn::Cards cards;
    QString error;
    if (!opened.store->readCards(cards, &error)) {
        reportOnce(QStringLiteral("Не удалось прочитать файл прогресса обучения \"") + shown + QStringLiteral("\": ")
                   + error + QStringLiteral(". Слова показываются по порядку."));
        return;
    }
    // The lambda keeps a reference to the list, so the list must outlive the chooser's use of it;
    // close() drops the lambda before a reload.
    chooser_.reset([&list](int i) { return list.entry(i); }, 2, total, std::move(cards));
    // Set last, so on() turns true only once the cards are read and the chooser is filled.
    store_ = std::move(opened.store);
}

std::optional<learn::Chooser::Choice> Learning::choose(int from) const
{
    return chooser_.choose(kit::seams().nowMs(), from);
}

void Learning::shown(int entry)
{
    shown_ = entry;
    answered_ = false;
}

bool Learning::answer(bool knew)
{
    // A second click on the same word stops here, so one showing yields at most one answer.
    if (!on() || shown_ == 0 || answered_)
        return false;
    const std::int64_t now = kit::seams().nowMs();
    const learn::Card card = learn::answer(chooser_.card(shown_), knew, now, retention_);
    // Stored before the word goes: what the learner saw go is kept.
    QString error;
    if (!store_->storeAnswer(std::string(chooser_.line(shown_)), card, knew, now, &error))
        reportOnce(QStringLiteral("Ответ не сохранен в файле прогресса обучения: ") + error + QLatin1Char('.'));
    chooser_.answered(shown_, card);
    answered_ = true;
    return true;
}

void Learning::takenOff()
{
    // Cleared before any return, so a repeated call finds 0 and records nothing twice.
    const int entry = std::exchange(shown_, 0);
    if (entry == 0 || answered_ || !on())
        return;
    const std::int64_t now = kit::seams().nowMs();
    chooser_.seen(entry, now);
    QString error;
    if (!store_->storeSeen(now, &error))
        reportOnce(QStringLiteral("Показ слова не сохранен в файле прогресса обучения: ") + error + QLatin1Char('.'));
}

std::optional<learn::Report> Learning::report() const
{
    std::vector<learn::Answer> answers;
    QString error;
    // Reads through store_ unchecked: the caller must have tested on() first.
    if (!store_->readAnswers(answers, &error)) {
        ReportError(QStringLiteral("Не удалось прочитать файл прогресса обучения: ") + error + QLatin1Char('.'));
        return std::nullopt;
    }
    return learn::makeReport(chooser_, answers, kit::seams().nowMs());
}

void Learning::reportOnce(const QString& text)
{
    if (errorShown_)
        return;
    // No reload clears this flag, so after one failed open, later failed answers stay silent too.
    errorShown_ = true;
    ReportError(text);
}

}  // namespace lexor::forms
