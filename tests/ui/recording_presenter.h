// A message presenter that records each box instead of showing it; installed for as long as
// it lives.
#pragma once

#include "ui/message_presenter.h"

#include <QList>

namespace zachet::testing {

class RecordingPresenter final : public ui::MessagePresenter {
public:
    RecordingPresenter() : m_previous(install(this)) {}
    ~RecordingPresenter() override { install(m_previous); }
    RecordingPresenter(const RecordingPresenter&) = delete;
    RecordingPresenter& operator=(const RecordingPresenter&) = delete;

    void present(const ui::MessageRequest& request) override { boxes.append(request); }

    QStringList texts() const {
        QStringList out;
        for (const auto& box : boxes) out.append(box.text);
        return out;
    }

    QList<ui::MessageRequest> boxes;

private:
    MessagePresenter* m_previous;
};

}  // namespace zachet::testing
