// The page control of the test window: a QTabWidget whose tabs all have one fixed width and
// stay in a single row that scrolls, and whose Ctrl+Tab and Ctrl+Shift+Tab step over hidden
// pages (QTabWidget itself would land on a hidden page and show it).
//
// Only the page shown has its updates enabled. QTabWidget switches pages with the updates of
// the whole page stack turned off and on again, which walks every widget below it; with fifty
// pages of controls that walk was the larger part of an answer's cost. The walk does not enter
// a widget whose updates were turned off on their own, so the pages not shown are skipped.
#pragma once

#include <QStyleOptionTab>
#include <QTabBar>
#include <QTabWidget>

namespace zachet::testprogram {

class FixedWidthTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit FixedWidthTabBar(int tabWidth, QWidget* parent = nullptr);

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override;
    void initStyleOption(QStyleOptionTab* option, int index) const override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int m_tabWidth;                // pixels
    mutable int m_tabHeight = -1;  // pixels; -1 until worked out
    bool m_pressed = false;        // a mouse button is held down on the strip
};

class PageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit PageControl(int tabWidth, QWidget* parent = nullptr);

    // Makes the next (`step` 1) or previous (-1) page whose tab is shown the current one,
    // going round from the last to the first; nothing when no other tab is shown.
    void stepPage(int step);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void tabInserted(int index) override;

private:
    void pageShown(int index);
    QWidget* m_shown = nullptr;  // the page whose updates are on
};

}  // namespace zachet::testprogram
