// A panel as the test window's header and question areas are drawn: a one-pixel single border
// around a lowered bevel of two pixels, on a ground of one colour.
#pragma once

#include <QColor>
#include <QWidget>

namespace zachet::testprogram {

class BevelPanel : public QWidget {
    Q_OBJECT
public:
    explicit BevelPanel(const QColor& ground, QWidget* parent = nullptr);

    static constexpr int kBorderWidth = 1;
    static constexpr int kBevelWidth = 2;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace zachet::testprogram
