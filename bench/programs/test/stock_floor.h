// The floor that the test window's answer is measured against: stock Qt widgets doing the
// same page change over the same engine work.
//
// A window holds a QTabWidget of fifty pages, each of fourteen simple widgets (four word-wrapped
// labels for the question and its answers, three hidden labels for the weights, three tool
// buttons with an icon, the prompt and three answer numbers), tabs at the bottom. One answer
// is the test program's: Edit, Set and Post on the results journal, the page's question query
// closed and the next one run (close, prepare, open), the next page's labels set from it, the
// answered tab hidden and the next page made current, and the events that follow handled (the
// page painted).
#pragma once

#include "database/database.h"
#include "programs/test/unit1.h"

#include <QApplication>
#include <QLabel>
#include <QTabWidget>
#include <QToolButton>
#include <array>
#include <memory>
#include <vector>

namespace zachet::bench {

class StockFloor {
public:
    // Answers into the journal's current row.
    explicit StockFloor(db::Table& journal) : m_journal(journal) {
        m_tabs.setTabPosition(QTabWidget::South);
        m_tabs.resize(493, 269);
        QPixmap glyph(16, 16);
        glyph.fill(Qt::red);
        const QIcon icon(glyph);
        for (int n = 1; n <= db::kQuestionCount; ++n) {
            auto* sheet = new QWidget;
            Page& p = m_pages[size_t(n - 1)];
            for (int i = 0; i < 4; ++i) {
                p.texts[size_t(i)] = new QLabel(sheet);
                p.texts[size_t(i)]->setGeometry(0, 8 + 48 * i, 449, 41);
                p.texts[size_t(i)]->setWordWrap(true);
                p.texts[size_t(i)]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            }
            for (int a = 0; a < 3; ++a) {
                p.weights[size_t(a)] = new QLabel(sheet);
                p.weights[size_t(a)]->setVisible(false);
                auto* button = new QToolButton(sheet);
                button->setGeometry(454, 64 + 50 * a, 23, 22);
                button->setAutoRaise(true);
                button->setIcon(icon);
                (new QLabel(QString::number(a + 1), sheet))->setGeometry(440, 64 + 50 * a, 10, 16);
            }
            (new QLabel(QStringLiteral("Подумай  и выбери правильный ответ !"), sheet))
                ->setGeometry(104, 205, 292, 16);
            m_tabs.addTab(sheet, QString::number(n));
        }
        for (int n = 1; n <= db::kQuestionCount; ++n) {
            auto& q = m_queries[size_t(n - 1)];
            q = std::make_unique<db::Query>();
            q->setDatabaseName(QStringLiteral("db"));
            q->setSql(testprogram::questionSql(n));
            q->parseSql();  // as the test program does in its first idle moment
        }
        m_tabs.show();
        load(1);
        QCoreApplication::processEvents();
    }

    // Question n (1..49) answered with its first answer.
    void answer(int n) {
        Page& p = m_pages[size_t(n - 1)];
        m_journal.edit();
        m_journal.fieldByName(QStringLiteral("Q%1").arg(n)).setAsString(p.weights[0]->text());
        m_journal.post();
        query(n).close();
        m_tabs.setTabVisible(n - 1, false);
        m_tabs.setCurrentIndex(n);
        load(n + 1);
        QCoreApplication::processEvents();
    }

    // A new candidate's row, all tabs back, question 1 current, for another fifty answers
    // (each of which then writes a change, as the test window's do).
    void restart() {
        m_journal.insert();
        m_journal.post();
        for (int i = 0; i < db::kQuestionCount; ++i) m_tabs.setTabVisible(i, true);
        for (auto& q : m_queries) q->close();
        m_tabs.setCurrentIndex(0);
        load(1);
        QCoreApplication::processEvents();
    }

private:
    struct Page {
        std::array<QLabel*, 4> texts{};
        std::array<QLabel*, 3> weights{};
    };
    db::Query& query(int n) { return *m_queries[size_t(n - 1)]; }
    void load(int n) {
        db::Query& q = query(n);
        q.close();
        q.prepare();
        q.open();
        Page& p = m_pages[size_t(n - 1)];
        const char* texts[] = {"Q", "Ans1", "Ans2", "Ans3"};
        for (int i = 0; i < 4; ++i)
            p.texts[size_t(i)]->setText(q.fieldByName(QLatin1String(texts[i])).asString());
        for (int a = 0; a < 3; ++a)
            p.weights[size_t(a)]->setText(
                q.fieldByName(QStringLiteral("B%1").arg(a + 1)).asString());
    }

    db::Table& m_journal;
    QTabWidget m_tabs;
    std::array<Page, db::kQuestionCount> m_pages{};
    std::array<std::unique_ptr<db::Query>, db::kQuestionCount> m_queries;
};

}  // namespace zachet::bench
