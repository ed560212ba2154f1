#pragma once
// The window's run on a thread of its own, so that the window answers while it works. The
// thread never touches a widget: what it needs of the window (the settings as the controls
// stand) it asks the GUI thread for and waits, and what it tells (status texts) it posts there,
// to be shown in the order told.

#include <QEvent>
#include <QObject>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace kamiro {

// Made on the GUI thread, whose event loop delivers the calls and the end.
class RunThread : public QObject {
    Q_OBJECT
  public:
    RunThread() = default;
    // Asks a run at work to stop and waits for it; what it posted and was not delivered goes.
    ~RunThread();
    RunThread(const RunThread&) = delete;
    RunThread& operator=(const RunThread&) = delete;

    // GUI thread: starts work on the thread; ended follows on the GUI thread, with the
    // exception work ended with, if any. A run must have ended before the next starts.
    void start(std::function<void()> work, std::function<void(std::exception_ptr)> ended);
    // GUI thread: from start until ended has been called.
    bool working() const { return working_; }
    // Any thread: the run stops where it next asks (RunObserver::stopRequested).
    void requestStop();
    bool stopRequested() const { return stop_.load(); }

    // The run's thread: call on the GUI thread, waiting for it. Once a stop was requested, the
    // GUI thread may be waiting for the run instead: returns false at once, call not run.
    bool onGui(const std::function<void()>& call);
    // The run's thread: call on the GUI thread later, after whatever was posted before.
    void post(std::function<void()> call);

  private:
    // The GUI thread: every call posted so far, in order. The calls wait in a queue of this
    // object's own, under its own lock, and the event loop is only woken for them: what the
    // run's thread hands over passes a lock that the thread checkers see.
    Q_INVOKABLE void deliver();
    // The GUI thread: the run's end, once the calls posted before it were delivered.
    bool event(QEvent* event) override;

    static constexpr QEvent::Type kEndEvent = static_cast<QEvent::Type>(QEvent::User + 1);
    std::function<void()> end_;
    std::unique_ptr<QEvent> endEvent_;  // the thread hands it to the GUI thread at its end

    std::mutex mailMutex_;
    std::deque<std::function<void()>> mail_;
    bool wakeSent_ = false;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    bool working_ = false;
    std::mutex mutex_;
    std::condition_variable answered_;
};

}  // namespace kamiro
