/*
 * Runs the preview: it shows a laid-out sheet page by page and offers printing, saving, loading
 * and a command on a chosen row. A sheet comes either from setReport(), which keeps the definition
 * and rows it was made of, or from setSheet(), which has neither, so no row can be chosen in it.
 * Changes of page or sheet end in showPageAndUpdate(), which hands the view a pointer into m_sheet
 * and brings the buttons, the shading and the zoom into line. Whoever replaces m_sheet must
 * therefore call it before the view paints again.
 */
#include "report/preview_window.h"

#include "report/page_painter.h"
#include "report/page_view.h"
#include "report/sheet_file.h"
#include "ui/application_title.h"
#include "ui/guard.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>
#include <algorithm>

namespace zachet::report {

namespace {

// Grey around the page in the fitting zooms, in screen pixels on each side.
constexpr int kPageGapPx = 8;

struct FileDialogText {
    QString caption;
    QString filter;
    QString suffix;
};

// The suffix is what chooseFileName() adds to a name typed without one, so it stays empty for
// opening a file.
FileDialogText dialogText(FileRequest request) {
    switch (request) {
        case FileRequest::SaveSheet:
            return {QStringLiteral("Сохранить ведомость"), QStringLiteral("Ведомость (*.zqs)"),
                    QStringLiteral("zqs")};
        case FileRequest::LoadSheet:
            return {QStringLiteral("Открыть ведомость"), QStringLiteral("Ведомость (*.zqs)"),
                    QString()};
        case FileRequest::SavePdf:
            return {QStringLiteral("Сохранить в PDF"), QStringLiteral("PDF (*.pdf)"),
                    QStringLiteral("pdf")};
    }
    return {};
}

}  // namespace

PreviewWindow::PreviewWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("PreviewWindow"));
    setWindowTitle(QStringLiteral("Предварительный просмотр"));

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("pageScrollArea"));
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    // Made without a parent because setWidget() takes ownership. The scroll area is not told to
    // resize its widget, so the size PageView gives itself is the one that counts.
    m_view = new PageView;
    m_scroll->setWidget(m_view);
    m_scroll->installEventFilter(this);
    ui::connectHandler(m_view, &PageView::clickedAt, this,
                       [this](QPointF mm) { chooseRow(rowAt(mm)); });
    ui::connectHandler(m_view, &PageView::doubleClickedAt, this, [this](QPointF mm) {
        if (const int row = rowAt(mm); row >= 0) runRowCommand(row);
    });
    setCentralWidget(m_scroll);

    buildToolBar();
    resize(860, 960);
    // Has to follow buildToolBar(), since it uses the page label and the four page actions. With
    // no sheet set yet it shows a blank page.
    showPageAndUpdate();
}

// Defined here, where QPrinter is a complete type, as deleting through the unique_ptr in m_printer
// requires.
PreviewWindow::~PreviewWindow() = default;

QAction* PreviewWindow::addCommand(const char* name, const QString& text,
                                   std::function<void()> run) {
    auto* action = new QAction(text, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(text);
    ui::connectHandler(action, &QAction::triggered, this, std::move(run));
    return action;
}

void PreviewWindow::buildToolBar() {
    // Two rows, so that every command shows at an ordinary window width: the sheet's commands
    // above, zoom and pages below.
    QToolBar* sheetBar = m_sheetBar = addToolBar(QStringLiteral("Ведомость"));
    sheetBar->setObjectName(QStringLiteral("sheetToolBar"));
    sheetBar->setMovable(false);
    QAction* printAction = addCommand("actionPrint", QStringLiteral("Печать"), [this] { print(); });
    printAction->setShortcut(QKeySequence::Print);
    sheetBar->addAction(printAction);
    sheetBar->addAction(addCommand("actionPrinterSetup", QStringLiteral("Настройка принтера"),
                                   [this] { setUpPrinter(); }));
    sheetBar->addSeparator();
    sheetBar->addAction(addCommand("actionSaveSheet", QStringLiteral("Сохранить"),
                                   [this] { fileCommand(FileRequest::SaveSheet); }));
    sheetBar->addAction(addCommand("actionLoadSheet", QStringLiteral("Открыть"),
                                   [this] { fileCommand(FileRequest::LoadSheet); }));
    sheetBar->addAction(addCommand("actionSavePdf", QStringLiteral("Сохранить в PDF"),
                                   [this] { fileCommand(FileRequest::SavePdf); }));
    sheetBar->addSeparator();
    sheetBar->addAction(addCommand("actionClose", QStringLiteral("Закрыть"), [this] { close(); }));
    addToolBarBreak();

    QToolBar* bar = addToolBar(QStringLiteral("Просмотр"));
    bar->setObjectName(QStringLiteral("previewToolBar"));
    bar->setMovable(false);

    auto* zooms = new QActionGroup(this);
    const struct {
        const char* name;
        QString text;
        ZoomMode mode;
    } zoomCommands[] = {
        {"actionWholePage", QStringLiteral("Целая страница"), ZoomMode::WholePage},
        {"actionActualSize", QStringLiteral("100 %"), ZoomMode::ActualSize},
        {"actionPageWidth", QStringLiteral("По ширине страницы"), ZoomMode::PageWidth},
    };
    for (const auto& command : zoomCommands) {
        // Copied by value into the lambda, because the local command table is gone when the action
        // fires.
        const ZoomMode mode = command.mode;
        QAction* action =
            addCommand(command.name, command.text, [this, mode] { setZoomMode(mode); });
        action->setCheckable(true);
        action->setChecked(mode == m_zoomMode);
        action->setActionGroup(zooms);
        // Indexed by the enum's value, so the array needs a slot for each ZoomMode; setZoomMode()
        // finds the action to check in the same way.
        m_zoomActions[int(mode)] = action;
        bar->addAction(action);
    }
    bar->addSeparator();

    QStyle* look = style();
    m_first =
        addCommand("actionFirstPage", QStringLiteral("Первая страница"), [this] { firstPage(); });
    m_first->setIcon(look->standardIcon(QStyle::SP_MediaSkipBackward));
    m_first->setShortcut(QKeySequence::MoveToStartOfDocument);
    m_prior = addCommand("actionPriorPage", QStringLiteral("Предыдущая страница"),
                         [this] { priorPage(); });
    m_prior->setIcon(look->standardIcon(QStyle::SP_MediaSeekBackward));
    m_prior->setShortcut(QKeySequence::MoveToPreviousPage);
    m_next =
        addCommand("actionNextPage", QStringLiteral("Следующая страница"), [this] { nextPage(); });
    m_next->setIcon(look->standardIcon(QStyle::SP_MediaSeekForward));
    m_next->setShortcut(QKeySequence::MoveToNextPage);
    m_last =
        addCommand("actionLastPage", QStringLiteral("Последняя страница"), [this] { lastPage(); });
    m_last->setIcon(look->standardIcon(QStyle::SP_MediaSkipForward));
    m_last->setShortcut(QKeySequence::MoveToEndOfDocument);
    bar->addActions({m_first, m_prior, m_next, m_last});
    m_pageLabel = new QLabel(bar);
    m_pageLabel->setObjectName(QStringLiteral("pageLabel"));
    m_pageLabel->setContentsMargins(8, 0, 8, 0);
    bar->addWidget(m_pageLabel);
}

// `rows` must not be null, as it is used at once for the layout. It is kept with the definition so
// that print() can lay the sheet out again. The old choice is dropped because its index belonged
// to the previous rows.
void PreviewWindow::setReport(const ReportDefinition& definition,
                              std::shared_ptr<const ReportRows> rows) {
    m_definition = definition;
    m_rows = std::move(rows);
    m_sheet = layOutSheet(definition, *m_rows, QDate::currentDate());
    m_page = 0;
    chooseRow(-1);
    showPageAndUpdate();
}

// Definition and rows are dropped together. print() relies on this: when m_rows is set, it uses
// m_definition without a check.
void PreviewWindow::setSheet(LaidOutSheet sheet) {
    m_definition.reset();
    m_rows.reset();
    m_sheet = std::move(sheet);
    m_page = 0;
    chooseRow(-1);
    showPageAndUpdate();
}

// The first call creates the action; a later one replaces only the command and keeps the first
// name and text. The action looks up m_rowCommand when triggered, so it runs the newest command.
void PreviewWindow::setRowCommand(const QString& objectName, const QString& text, RowCommand run) {
    m_rowCommand = std::move(run);
    if (m_rowAction) return;
    m_rowAction = new QAction(text, this);
    m_rowAction->setObjectName(objectName);
    m_rowAction->setToolTip(text);
    ui::connectHandler(m_rowAction, &QAction::triggered, this, [this] {
        if (m_chosenRow >= 0) runRowCommand(m_chosenRow);
    });
    m_sheetBar->addSeparator();
    m_sheetBar->addAction(m_rowAction);
    showChosenRow();
}

// Only the height on the page counts, not the horizontal position. A band owns its top edge but
// not its bottom one: with a top of 50 mm and a height of 6 mm it takes 50 up to just under 56, so
// a point between two adjoining rows belongs to the lower one. Returns -1 where there is no detail
// row.
int PreviewWindow::rowAt(const QPointF& mm) const {
    if (!m_definition || !m_definition->detail || m_sheet.pages.isEmpty()) return -1;
    const double height = m_definition->detail->heightMm;
    for (const PlacedBand& band : m_sheet.pages.at(m_page).bands) {
        if (band.kind == BandKind::Detail && band.row >= 0 && mm.y() >= band.topMm &&
            mm.y() < band.topMm + height)
            return band.row;
    }
    return -1;
}

// An index outside the rows clears the choice: with three rows, 2 is kept, while 3 and -1 both
// give -1.
void PreviewWindow::chooseRow(int row) {
    m_chosenRow = m_rows && row >= 0 && row < m_rows->rowCount() ? row : -1;
    showChosenRow();
}

// The choice outlives a change of page, but its shading appears only on the page that holds the
// row. The shade spans the paper between its margins: a 210 mm page with margins of 20 and 10 mm
// gives a strip 180 mm wide.
void PreviewWindow::showChosenRow() {
    if (m_rowAction) m_rowAction->setEnabled(m_rowCommand && m_chosenRow >= 0);
    std::optional<QRectF> shade;
    if (m_chosenRow >= 0 && m_definition && m_definition->detail && !m_sheet.pages.isEmpty()) {
        const PageSetup& paper = m_definition->page;
        for (const PlacedBand& band : m_sheet.pages.at(m_page).bands) {
            if (band.kind != BandKind::Detail || band.row != m_chosenRow) continue;
            shade = QRectF(paper.leftMarginMm, band.topMm,
                           paper.widthMm - paper.leftMarginMm - paper.rightMarginMm,
                           m_definition->detail->heightMm);
        }
    }
    m_view->setHighlight(shade);
}

// Goes through chooseRow() so that an index out of range ends as -1 and runs nothing.
void PreviewWindow::runRowCommand(int row) {
    chooseRow(row);
    if (m_rowCommand && m_chosenRow >= 0) m_rowCommand(m_chosenRow);
}

// Blocks the caller in a local event loop while the window stays usable, until closed() is
// emitted. A second call made during the wait only brings the window forward; a nested loop would
// hold up the first caller's return.
void PreviewWindow::showAndWait() {
    show();
    raise();
    activateWindow();
    if (m_waiting) return;  // the caller that opened it is already waiting
    m_waiting = true;
    QEventLoop loop;
    connect(this, &PreviewWindow::closed, &loop, &QEventLoop::quit);
    loop.exec();
    m_waiting = false;
}

// The base class decides first, and closed() follows only if the close was accepted; otherwise
// showAndWait() would return with the window still open.
void PreviewWindow::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    if (event->isAccepted()) emit closed();
}

// With five pages, index 7 becomes 4 and -2 becomes 0. The inner max() keeps the upper bound at 0
// for an empty sheet, since std::clamp needs bounds in order.
void PreviewWindow::showPage(int index) {
    m_page = std::clamp(index, 0, std::max(0, pageCount() - 1));
    showPageAndUpdate();
}

void PreviewWindow::showPageAndUpdate() {
    const LaidOutPage* page = m_sheet.pages.isEmpty() ? nullptr : &m_sheet.pages.at(m_page);
    m_view->setPage(page, m_sheet.pageWidthMm, m_sheet.pageHeightMm);
    m_pageLabel->setText(
        QStringLiteral("Страница %1 из %2").arg(m_page + 1).arg(std::max(1, pageCount())));
    m_first->setEnabled(m_page > 0);
    m_prior->setEnabled(m_page > 0);
    m_next->setEnabled(m_page + 1 < pageCount());
    m_last->setEnabled(m_page + 1 < pageCount());
    showChosenRow();
    // Comes after setPage(), because the fitting zooms are computed from the new page's size.
    applyZoom();
}

void PreviewWindow::setZoomMode(ZoomMode mode) {
    m_zoomMode = mode;
    // setChecked() does not emit triggered(), so this cannot call back into setZoomMode(), and the
    // exclusive group unchecks the other modes.
    m_zoomActions[int(mode)]->setChecked(true);
    applyZoom();
}

// Take a page of 800 by 1100 pixels at zoom 1 and a viewport of 1016 by 676. The gaps leave 1000
// by 660, so the whole page fits at min(1.25, 0.6) = 0.6, and with a scroll bar 20 wide the page
// width gives 980 / 800 = 1.225. The max(1, ...) calls keep the factor above zero in a tiny
// window, as PageView::paperPoint() divides by it.
double PreviewWindow::zoomFactor() const {
    const QSizeF page = m_view->actualPageSize();
    // The room without scroll bars, so that a fitting zoom never makes one appear and change
    // the room it was fitted to.
    const QSize room = m_scroll->maximumViewportSize() - QSize(2 * kPageGapPx, 2 * kPageGapPx);
    const double byWidth = std::max(1, room.width()) / page.width();
    switch (m_zoomMode) {
        case ZoomMode::ActualSize: return 1.0;
        case ZoomMode::WholePage:
            return std::min(byWidth, std::max(1, room.height()) / page.height());
        case ZoomMode::PageWidth: {
            // A page as wide as the room is taller than it: leave the vertical scroll bar its place.
            const int bar = m_scroll->verticalScrollBar()->sizeHint().width();
            return std::max(1, room.width() - bar) / page.width();
        }
    }
    return 1.0;
}

void PreviewWindow::applyZoom() { m_view->setZoom(zoomFactor()); }

// Refits the page whenever the scroll area changes size. The event is passed on, so the scroll
// area still handles its own resize.
bool PreviewWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_scroll && event->type() == QEvent::Resize) applyZoom();
    return QMainWindow::eventFilter(watched, event);
}

void PreviewWindow::notify(const QString& text, ui::MessageIcon icon) {
    // A box with the program's title as caption and one OK button, the text as it stands.
    ui::MessagePresenter::current().present({ui::applicationTitle(), text, icon});
}

// A chooser set in m_chooseFile replaces the dialogs, and its answer is returned as it is, with no
// suffix added. An empty result means that no file was chosen.
QString PreviewWindow::chooseFileName(FileRequest request) {
    if (m_chooseFile) return m_chooseFile(request);
    const FileDialogText text = dialogText(request);
    if (request == FileRequest::LoadSheet)
        return QFileDialog::getOpenFileName(this, text.caption, QString(), text.filter);
    QString path = QFileDialog::getSaveFileName(this, text.caption, QString(), text.filter);
    if (!path.isEmpty() && !path.contains(QLatin1Char('.'))) path += QLatin1Char('.') + text.suffix;
    return path;
}

bool PreviewWindow::saveSheetTo(const QString& path) {
    QString error;
    if (saveSheet(m_sheet, path, &error)) return true;
    notify(error, ui::MessageIcon::Error);
    return false;
}

// The file is read into a sheet of its own first, so a failed load leaves the current preview as
// it was.
bool PreviewWindow::loadSheetFrom(const QString& path) {
    QString error;
    std::optional<LaidOutSheet> loaded = loadSheet(path, &error);
    if (!loaded) {
        notify(error, ui::MessageIcon::Error);
        return false;
    }
    setSheet(std::move(*loaded));
    return true;
}

bool PreviewWindow::savePdfTo(const QString& path) {
    QString error;
    if (writePdf(m_sheet, path, &error)) return true;
    notify(error, ui::MessageIcon::Error);
    return false;
}

// The results are not needed here: each of the three methods has already told the user about a
// failure.
void PreviewWindow::fileCommand(FileRequest request) {
    const QString path = chooseFileName(request);
    if (path.isEmpty()) return;  // the user gave it up
    switch (request) {
        case FileRequest::SaveSheet: saveSheetTo(path); break;
        case FileRequest::LoadSheet: loadSheetFrom(path); break;
        case FileRequest::SavePdf: savePdfTo(path); break;
    }
}

// Takes ownership and keeps the printer's settings as they come. After a null pointer,
// reportPrinter() makes one from the system's default printer when next asked.
void PreviewWindow::setPrinter(std::unique_ptr<QPrinter> printer) {
    m_printer = std::move(printer);
}

// Created on first use and then kept, so what the user sets in setUpPrinter() still holds when
// print() runs. The window keeps ownership. A null result means the user has already been told, so
// callers just return.
QPrinter* PreviewWindow::reportPrinter() {
    if (m_printer) return m_printer.get();
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        notify(QStringLiteral(
            "Принтер не установлен. Установите принтер в системе, чтобы напечатать ведомость; "
            "её можно сохранить в файл или в PDF."));
        return nullptr;
    }
    // The report's own print settings: one copy, all pages, no duplex, the automatic tray.
    m_printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    m_printer->setCopyCount(1);
    m_printer->setPrintRange(QPrinter::AllPages);
    m_printer->setDuplex(QPrinter::DuplexNone);
    m_printer->setPaperSource(QPrinter::Auto);
    return m_printer.get();
}

void PreviewWindow::setUpPrinter() {
    QPrinter* printer = reportPrinter();
    if (!printer) return;
    // The dialog writes accepted choices into the printer it was given; nothing is printed from
    // here.
    QPrintDialog dialog(printer, this);
    dialog.setWindowTitle(QStringLiteral("Настройка принтера"));
    dialog.exec();
}

// A report is laid out afresh with today's date, which may differ from the date in a preview left
// open overnight. A sheet set without rows is printed exactly as shown.
void PreviewWindow::print() {
    QPrinter* printer = reportPrinter();
    if (!printer) return;
    // The printer gets a sheet of its own, laid out now from the rows the preview was made of.
    const LaidOutSheet sheet =
        m_rows ? layOutSheet(*m_definition, *m_rows, QDate::currentDate()) : m_sheet;
    if (!printSheet(*printer, sheet)) {
        notify(QStringLiteral("Не удалось начать печать на принтере «%1».")
                   .arg(printer->printerName()),
               ui::MessageIcon::Error);
    }
}

}  // namespace zachet::report
