// Where the report pack's own notices go (no printer, a file that cannot be read or written).
//
// They are message boxes like any other and go to the program's MessagePresenter
// (ui/message_presenter.h), so that tests replace them; a caller may hand a preview another
// handler.
#pragma once

#include "ui/message_presenter.h"

#include <functional>

namespace zachet::report {

using NoticeHandler = std::function<void(const ui::MessageRequest&)>;

// Hands the request to zachet::ui::MessagePresenter::current(). In a build without the window
// layer it writes the notice to the log instead, never waiting on anyone.
void presentNotice(const ui::MessageRequest& request);

// A request with the program's title as caption and an OK button.
ui::MessageRequest noticeRequest(const QString& text, ui::MessageIcon icon);

}  // namespace zachet::report
