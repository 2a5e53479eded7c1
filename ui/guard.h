// The guard through which every handler of the programs runs.
//
// A handler never catches: an error it raises (a DatabaseError, or any std::exception) stops
// it at the failing step, the steps before stay done, and the message goes to the standard
// error box; then the program goes on. Nothing is thrown through Qt's event loop.
//
//   connectHandler(BitBtn3, &QPushButton::clicked, this, &TForm2::BitBtn3Click);
//   connectHandler(button, &QPushButton::clicked, this, [this, n] { SpeedButtonClick(n); });
//
// A handler takes the signal's arguments when it can, and none otherwise.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace zachet::ui {

// Runs `handler`; an error it throws is shown in the standard error box. Returns true when the
// handler ran to its end.
bool runGuarded(const std::function<void()>& handler);

// The exception being handled, as a user is told of it: its kind (DatabaseError::kindName(),
// "Exception" for any other) and its message. Only inside a catch block.
struct CaughtError {
    QString kind;
    QString message;
};
CaughtError currentError();

// Runs `step`: nothing when it ran to its end, else the error it threw. The caller tells the
// user, after the catch block: a box may run a nested event loop, which is better not done
// while an exception is still being handled.
std::optional<CaughtError> runCatching(const std::function<void()>& step);

namespace detail {
template <typename Receiver, typename Handler, typename... Args>
void invokeHandler(Receiver* receiver, Handler& handler, Args&&... args) {
    if constexpr (std::is_member_function_pointer_v<Handler>) {
        if constexpr (std::is_invocable_v<Handler&, Receiver*, Args...>)
            std::invoke(handler, receiver, std::forward<Args>(args)...);
        else
            std::invoke(handler, receiver);
    } else if constexpr (std::is_invocable_v<Handler&, Args...>) {
        std::invoke(handler, std::forward<Args>(args)...);
    } else {
        std::invoke(handler);
    }
}
}  // namespace detail

// Connects `signal` of `sender` to `handler`, run through the guard. `handler` is a member
// function of `receiver` or a callable; the connection ends when `receiver` is destroyed.
template <typename Sender, typename Signal, typename Receiver, typename Handler>
QMetaObject::Connection connectHandler(const Sender* sender, Signal signal, Receiver* receiver,
                                       Handler handler) {
    return QObject::connect(sender, signal, receiver, [receiver, handler](auto&&... args) mutable {
        runGuarded([&] {
            detail::invokeHandler(receiver, handler, std::forward<decltype(args)>(args)...);
        });
    });
}

}  // namespace zachet::ui
