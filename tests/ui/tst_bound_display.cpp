// Data-aware controls over a view, as they show it: the current row through every move, a
// field the program sets, the text block that wraps and never edits, controls under a hold, and
// controls that outlive their source and view. The window is bound_controls_fixture.h's.
#include "bound_controls_fixture.h"
#include "database/error.h"
#include "database/formats.h"
#include "refresh_counter.h"
#include "ui/data_label.h"
#include "ui/data_text_block.h"

#include <QTest>

using namespace zachet;

class BoundDisplayTest : public QObject, protected testing::BoundControlsFixture {
    Q_OBJECT

    // How many pixel rows lie between the first and the last row with text in them, in the
    // widget as painted on its ground; 0 when nothing is drawn.
    static int inkHeight(QWidget* w) {
        const QImage image = w->grab().toImage();
        const QRgb ground = image.pixel(0, 0);
        int first = -1, last = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != ground) {
                    if (first < 0) first = y;
                    last = y;
                    break;
                }
        return first < 0 ? 0 : last - first + 1;
    }

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void showsTheCurrentRowAndFollowsEveryMove() {
        auto* label = control<ui::DataLabel>(QStringLiteral("DBText1"));
        edit(QStringLiteral("DBEdit1"))->hide();  // a hidden control keeps its text in step too
        auto* block = control<ui::DataTextBlock>(QStringLiteral("DBMemo2"));
        block->hide();
        const auto shown = [&] {
            return QStringList{edit(QStringLiteral("DBEdit1"))->text(),
                               memo()->toPlainText(),
                               edit(QStringLiteral("DBEdit2"))->text(),
                               edit(QStringLiteral("DBEdit3"))->text(),
                               edit(QStringLiteral("DBEdit4"))->text(),
                               label->text(),
                               block->text()};
        };
        QCOMPARE(shown(), (QStringList{"abc", "abc", "5", "1", "", "abc", "abc"}));
        view->next();
        QCOMPARE(shown(), (QStringList{"second", "second question", "", "2",
                                       db::generalNumberText(4.5), "second", "second question"}));
        view->prior();
        QCOMPARE(shown().first(), QStringLiteral("abc"));
        view->last();
        QCOMPARE(shown().first(), QStringLiteral("second"));
        view->insert();
        QCOMPARE(shown(), (QStringList{"", "", "", "", "", "", ""}));
        view->cancel();
        QCOMPARE(shown().first(), QStringLiteral("second"));
        view->close();
        QCOMPARE(shown(), (QStringList{"", "", "", "", "", "", ""}));
        view->open();
        QCOMPARE(shown().first(), QStringLiteral("abc"));
    }

    void showsAFieldTheProgramSets() {
        auto* name = edit(QStringLiteral("DBEdit1"));
        name->hide();
        view->edit();
        view->fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("set by the program"));
        view->fieldByName(QStringLiteral("Q")).setAsString(QStringLiteral("set too"));
        QCOMPARE(name->text(), QStringLiteral("set by the program"));
        QCOMPARE(control<ui::DataLabel>(QStringLiteral("DBText1"))->text(),
                 QStringLiteral("set by the program"));
        QCOMPARE(control<ui::DataTextBlock>(QStringLiteral("DBMemo2"))->text(),
                 QStringLiteral("set too"));
    }

    // The text block is plain text on its parent's ground: it wraps a text that does not fit
    // its width onto further lines, between words or, for a word too long for a line, inside
    // it; it takes no focus and no keys, so nothing in it can change the record.
    void textBlockWrapsAndNeverEdits_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("wraps");
        QTest::newRow("fits one line") << "Ag" << false;
        QTest::newRow("words") << "Какой химический символ у золота?" << true;
        QTest::newRow("one long word") << "Водородосодержащиесоединения" << true;
    }
    void textBlockWrapsAndNeverEdits() {
        QFETCH(QString, text);
        QFETCH(bool, wraps);
        auto* block = control<ui::DataTextBlock>(QStringLiteral("DBMemo2"));
        block->resize(120, 41);
        view->edit();
        view->fieldByName(QStringLiteral("Q")).setAsString(text);
        const int ink = inkHeight(block);
        QVERIFY(ink > 0);
        QCOMPARE(ink > block->fontMetrics().height(), wraps);
        QCOMPARE(block->focusPolicy(), Qt::NoFocus);
        QTest::keyClicks(block, QStringLiteral("x"));
        QCOMPARE(fieldText(QStringLiteral("Q")), text);
        QCOMPARE(block->text(), text);
    }

    // Under a hold the controls stay as they were until the last hold ends; then they follow
    // once, the view's mode too, also when a refused value ends the change half-way.
    void heldControlsFollowOnceWhenTheLastHoldEnds_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("shows");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("editing");  // DBEdit1 writable afterwards
        QTest::newRow("edit, set, post") << "post" << 1 << "held" << false;
        QTest::newRow("a refused value leaves the view editing")
            << "refused" << 1 << "held" << true;
        QTest::newRow("no change, no refresh") << "none" << 0 << "abc" << false;
    }
    void heldControlsFollowOnceWhenTheLastHoldEnds() {
        QFETCH(QString, change);
        QFETCH(int, shows);
        QFETCH(QString, shown);
        QFETCH(bool, editing);
        testing::RefreshCounter counter(source.get(), QStringLiteral("Name"));
        auto* label = control<ui::DataLabel>(QStringLiteral("DBText1"));
        const auto changeName = [&] {
            if (change == QLatin1String("none")) return;
            view->edit();
            view->fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("held"));
            if (change == QLatin1String("refused"))
                view->fieldByName(QStringLiteral("Score")).setAsString(QStringLiteral("x"));
            view->post();
        };
        try {
            const ui::DataSource::Hold outer(*source);
            {
                const ui::DataSource::Hold inner(*source);
                changeName();
            }
            QCOMPARE(label->text(), QStringLiteral("abc"));  // the inner hold was not the last
            QCOMPARE(counter.shows, 0);
        } catch (const db::DatabaseError&) {
            QCOMPARE(change, QStringLiteral("refused"));
        }
        QCOMPARE(counter.shows, shows);
        QCOMPARE(counter.shown, shown);
        QCOMPARE(label->text(), shown);
        QCOMPARE(!static_cast<QLineEdit*>(edit(QStringLiteral("DBEdit1")))->isReadOnly(), editing);
    }

    void controlsOutliveTheirSourceAndView() {
        auto* name = edit(QStringLiteral("DBEdit1"));
        view.reset();
        QCOMPARE(name->text(), QString());
        source.reset();
        focusAtEnd(name);
        QTest::keyClicks(name, QStringLiteral("x"));
        QCOMPARE(name->text(), QString());
    }
};

QTEST_MAIN(BoundDisplayTest)
#include "tst_bound_display.moc"
