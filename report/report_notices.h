// Where the report pack's own notices go (no printer, a file that cannot be read or written).
//
// They are message boxes like any other: by default they go to the program's MessagePresenter
// (ui/message_presenter.h), which tests replace; a caller may hand a preview another handler.
#pragma once

#include "ui/message_presenter.h"

#include <functional>

namespace zachet::report {

using NoticeHandler = std::function<void(const ui::MessageRequest&)>;

// Hands the request to zachet::ui::MessagePresenter::current().
void presentNotice(const ui::MessageRequest& request);

// A box with the program's title as caption, `icon` and one OK button.
ui::MessageRequest noticeRequest(const QString& text, ui::MessageIcon icon);

}  // namespace zachet::report
