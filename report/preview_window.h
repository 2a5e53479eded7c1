// The preview window of a report: the prepared sheet on screen, page by page, with the
// commands to zoom, move between pages, set up the printer, print, save and load a prepared
// sheet, save it as PDF and close.
//
// It is an ordinary, non-modal window: showAndWait() runs a nested event loop until the
// window closes, and every other window of the program stays usable meanwhile. Printing lays
// the sheet out again for the printer, from the same rows; a sheet loaded from a file has no
// rows behind it and prints as it is. Every box it shows goes through the program's
// MessagePresenter (ui/message_presenter.h), and the file names come from a chooser; tests
// replace both, so that nothing here ever waits on a user in a test.
//
// A report may offer a command on one of its rows (setRowCommand): a click on a row's detail
// band chooses it (shaded on screen only), and the command's button or a double click on the
// row runs it with that row.
//
// Object names, for tests: the actions "actionWholePage", "actionActualSize",
// "actionPageWidth", "actionFirstPage", "actionPriorPage", "actionNextPage", "actionLastPage",
// "actionPrinterSetup", "actionPrint", "actionSaveSheet", "actionLoadSheet", "actionSavePdf",
// "actionClose"; the page number label "pageLabel"; the page itself "pageView".
#pragma once

#include "report/report_definition.h"
#include "report/report_rows.h"
#include "report/sheet_layout.h"
#include "ui/message_presenter.h"

#include <QMainWindow>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QPrinter;
class QScrollArea;
class QToolBar;

namespace zachet::report {

class PageView;

enum class ZoomMode {
    WholePage,
    ActualSize,
    PageWidth
};  // in the order of the tool bar
enum class FileRequest {
    SaveSheet,
    LoadSheet,
    SavePdf
};

class PreviewWindow : public QMainWindow {
    Q_OBJECT
public:
    // Gives the path for a file command, or the empty text when the user gave none up.
    using FileNameChooser = std::function<QString(FileRequest)>;

    explicit PreviewWindow(QWidget* parent = nullptr);
    ~PreviewWindow() override;

    // Lays `rows` out by `definition` with today's date and shows the first page; both are
    // kept for printing.
    void setReport(const ReportDefinition& definition, std::shared_ptr<const ReportRows> rows);
    // Shows a prepared sheet that has no rows behind it.
    void setSheet(LaidOutSheet sheet);
    const LaidOutSheet& sheet() const { return m_sheet; }

    // Shows the window and returns when it has been closed.
    void showAndWait();

    int pageCount() const { return int(m_sheet.pages.size()); }
    int currentPage() const { return m_page; }  // from 0
    void showPage(int index);                   // clamped to the pages there are
    ZoomMode zoomMode() const { return m_zoomMode; }
    void setZoomMode(ZoomMode mode);
    double zoomFactor() const;

    // The commands behind the file actions; each reports a failure in a message box and
    // returns false, the sheet on screen staying as it was.
    bool saveSheetTo(const QString& path);
    bool loadSheetFrom(const QString& path);
    bool savePdfTo(const QString& path);

    void print();
    void setUpPrinter();
    // The printer to use instead of the system's default one (for instance a PDF printer).
    void setPrinter(std::unique_ptr<QPrinter> printer);

    void setFileNameChooser(FileNameChooser chooser) { m_chooseFile = std::move(chooser); }

    // Adds the command `text` on a row of the report set by setReport(): a button of the tool
    // bar named `objectName`, enabled while a row is chosen, and a double click on a row; both
    // call `run` with the row (from 0, as the report's rows count). Once only.
    using RowCommand = std::function<void(int row)>;
    void setRowCommand(const QString& objectName, const QString& text, RowCommand run);
    // The row chosen, or -1.
    int chosenRow() const { return m_chosenRow; }
    void chooseRow(int row);
    // The row whose detail band holds the point `mm` of the page shown, or -1.
    int rowAt(const QPointF& mm) const;

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildToolBar();
    QAction* addCommand(const char* name, const QString& text, std::function<void()> run);
    void showPageAndUpdate();
    void applyZoom();
    void showChosenRow();
    void runRowCommand(int row);
    void notify(const QString& text, ui::MessageIcon icon = ui::MessageIcon::Warning);
    QString chooseFileName(FileRequest request);
    QPrinter* reportPrinter();  // nullptr after telling the user there is none

    void fileCommand(FileRequest request);  // asks for the path, then runs the command
    void firstPage() { showPage(0); }
    void priorPage() { showPage(m_page - 1); }
    void nextPage() { showPage(m_page + 1); }
    void lastPage() { showPage(pageCount() - 1); }

    std::optional<ReportDefinition> m_definition;
    std::shared_ptr<const ReportRows> m_rows;
    LaidOutSheet m_sheet;
    int m_page = 0;
    ZoomMode m_zoomMode = ZoomMode::WholePage;
    std::unique_ptr<QPrinter> m_printer;
    FileNameChooser m_chooseFile;
    RowCommand m_rowCommand;
    int m_chosenRow = -1;

    QScrollArea* m_scroll = nullptr;
    PageView* m_view = nullptr;
    QLabel* m_pageLabel = nullptr;
    QToolBar* m_sheetBar = nullptr;
    QAction* m_rowAction = nullptr;
    QAction* m_first = nullptr;
    QAction* m_prior = nullptr;
    QAction* m_next = nullptr;
    QAction* m_last = nullptr;
    QAction* m_zoomActions[3] = {};  // by ZoomMode
    bool m_waiting = false;
};

}  // namespace zachet::report
