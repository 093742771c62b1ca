// A button that shows a settings colour as a swatch and lets the user pick
// another one in the colour dialog.
#pragma once

#include <QPushButton>
#include <cstdint>

class TColorButton : public QPushButton {
    Q_OBJECT
public:
    explicit TColorButton(QWidget* parent = nullptr);

    // The colour as the settings file stores it; system and role colours
    // are kept as they are until the user picks another one.
    std::int32_t ButtonColor() const { return color_; }
    void SetButtonColor(std::int32_t value);

    // Opens the colour dialog preset to the button's colour; a confirmed
    // choice becomes the button's colour.
    void ButtonClick();

protected:
    void changeEvent(QEvent* event) override;

private:
    void updateSwatch();

    std::int32_t color_ = 0;  // clBlack
};
