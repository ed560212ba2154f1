#include "run_thread.h"

#include <QCoreApplication>
#include <QEvent>
#include <memory>
#include <utility>

#ifdef __linux__
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace kamiro {

namespace {

// The run's thread, and the band threads it starts, which inherit it, give way to the GUI
// thread: a key or a repaint while a run keeps every core busy is answered at once.
void giveWayToTheWindow() {
#ifdef __linux__
    // On Linux the nice value is the calling thread's own.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 4);
#endif
}

}  // namespace

RunThread::~RunThread() {
    requestStop();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void RunThread::start(std::function<void()> work, std::function<void(std::exception_ptr)> ended) {
    if (thread_.joinable()) {
        thread_.join();
    }
    stop_ = false;
    // What tells the end is made here, from the GUI thread's memory: a thread that ran out of
    // memory can still tell it, without allocating.
    auto error = std::make_shared<std::exception_ptr>();
    end_ = [this, error, ended = std::move(ended)] {
        thread_.join();
        working_ = false;
        ended(*error);
    };
    endEvent_ = std::make_unique<QEvent>(kEndEvent);
    thread_ = std::thread([this, work = std::move(work), error]() mutable {
        giveWayToTheWindow();
        try {
            work();
        } catch (...) {
            *error = std::current_exception();
        }
        QCoreApplication::postEvent(this, endEvent_.release());
    });
    // Only once the thread is there: a thread that could not be started leaves no run at work.
    working_ = true;
}

void RunThread::requestStop() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    answered_.notify_all();
}

bool RunThread::onGui(const std::function<void()>& call) {
    struct Answer {
        bool done = false;
        bool abandoned = false;
    };
    auto answer = std::make_shared<Answer>();
    // Run under the lock, so that the caller, and call's references, stay while it runs.
    post([this, answer, &call] {
        const std::lock_guard lock(mutex_);
        if (answer->abandoned) {
            return;
        }
        call();
        answer->done = true;
        answered_.notify_all();
    });
    std::unique_lock lock(mutex_);
    answered_.wait(lock, [&] { return answer->done || stop_.load(); });
    answer->abandoned = !answer->done;
    return answer->done;
}

void RunThread::post(std::function<void()> call) {
    bool wake = false;
    {
        const std::lock_guard lock(mailMutex_);
        mail_.push_back(std::move(call));
        wake = !std::exchange(wakeSent_, true);
    }
    if (wake) {
        QMetaObject::invokeMethod(this, "deliver", Qt::QueuedConnection);
    }
}

bool RunThread::event(QEvent* event) {
    if (event->type() != kEndEvent) {
        return QObject::event(event);
    }
    // After every call the run posted before it ended.
    deliver();
    std::exchange(end_, {})();
    return true;
}

void RunThread::deliver() {
    std::deque<std::function<void()>> calls;
    {
        const std::lock_guard lock(mailMutex_);
        calls.swap(mail_);
        wakeSent_ = false;
    }
    for (const std::function<void()>& call : calls) {
        call();
    }
}

}  // namespace kamiro
