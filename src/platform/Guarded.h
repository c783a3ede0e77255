#pragma once

#include <QCoreApplication>
#include <QPointer>
#include <utility>

// A continuation for QFuture::then that runs only while `context` exists. Qt 6.4's
// then(context, …) posts to the context itself and crashes when the context was destroyed while
// the work ran; so the continuation is posted to the application object and checks the context
// there. Use: future.then(QCoreApplication::instance(), guarded(this, [this](T v) { … })).
// The context must live on the application's thread.
namespace guardedDetail {

template <typename Fn, typename R, typename C, typename... A>
auto wrap(QPointer<QObject> context, Fn fn, R (C::*)(A...) const) {
  return [context, fn = std::move(fn)](A... args) {
    if (context) fn(std::forward<A>(args)...);
  };
}

template <typename Fn, typename R, typename C, typename... A>
auto wrap(QPointer<QObject> context, Fn fn, R (C::*)(A...)) {
  return [context, fn = std::move(fn)](A... args) mutable {
    if (context) fn(std::forward<A>(args)...);
  };
}

}  // namespace guardedDetail

template <typename Fn>
auto guarded(QObject* context, Fn fn) {
  return guardedDetail::wrap(QPointer<QObject>(context), std::move(fn), &Fn::operator());
}
