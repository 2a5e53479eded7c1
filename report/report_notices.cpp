/*
 * Builds one-button message boxes as plain request data and passes them to whichever presenter is
 * current at the call.
 */
#include "report/report_notices.h"

#include "ui/application_title.h"

namespace zachet::report {

void presentNotice(const ui::MessageRequest& request) { ui::MessagePresenter::current().present(request); }

ui::MessageRequest noticeRequest(const QString& text, ui::MessageIcon icon) {
    return {ui::applicationTitle(), text, icon, {QStringLiteral("OK")}};
}

}  // namespace zachet::report
