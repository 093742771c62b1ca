// The "Успехи" window: how many words are new, being learnt, known and due
// today; the answers of the last days with the words known at the end of
// each; and how many words come due on each of the next days.
//
// Controls, each with its name as objectName: NewLabel, LearningLabel,
// KnownLabel and DueLabel show the four counts; AnswersChart the answers
// ("Знаю" and "Не знаю" stacked per day) and the known words as a line on
// its own axis at the right; ForecastChart the words due per day;
// CloseButton closes the window, as Escape does.
//
// The window copies what it shows: the report may go once it is made.
#pragma once

#include <QWidget>

class QKeyEvent;
class QLabel;
class QPushButton;

class TDayChart;

namespace lexor::learn {
struct Report;
}

class TProgress : public QWidget {
    Q_OBJECT
public:
    explicit TProgress(const lexor::learn::Report& report);

    QLabel* NewLabel = nullptr;
    QLabel* LearningLabel = nullptr;
    QLabel* KnownLabel = nullptr;
    QLabel* DueLabel = nullptr;
    TDayChart* AnswersChart = nullptr;
    TDayChart* ForecastChart = nullptr;
    QPushButton* CloseButton = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
