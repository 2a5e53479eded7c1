#include "report/report_notices.h"

#include <QGuiApplication>
#include <QtDebug>

namespace zachet::report {

void presentNotice(const ui::MessageRequest& request) {
#ifdef ZACHET_REPORT_WITH_UI
    ui::MessagePresenter::current().present(request);
#else
    qWarning().noquote() << request.caption << ':' << request.text;
#endif
}

ui::MessageRequest noticeRequest(const QString& text, ui::MessageIcon icon) {
    ui::MessageRequest request;
    request.caption = QGuiApplication::applicationDisplayName();
    request.text = text;
    request.icon = icon;
    return request;
}

}  // namespace zachet::report
