// Acts as a person in real modal loops (the interactive dialog service, TForm::ExecModal, under
// the offscreen platform). Each queued step waits for the topmost modal window to be a form of
// its type and then acts on it from a posted event, so that a step may open a further modal loop
// while the driver goes on watching. A step that does not come within the time limit ends the
// drive: every modal window left is closed, so that the test fails instead of waiting for ever.
//
//     TModalDriver driver;
//     driver.Then<TSomeDialog>([](TSomeDialog &d) { d.OkButton->Click(); });
//     ... the code that shows the dialog with ShowModal ...
//     EXPECT_TRUE(driver.Done()) << driver.Failure();
#pragma once

#include "platform/forms/Form.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <typeinfo>

namespace qel::testing
{

class TModalDriver
{
public:
    explicit TModalDriver(std::chrono::milliseconds limit = std::chrono::seconds(20)) : FLimit(limit)
    {
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Tick(); });
        FTimer.start(10);
    }

    template <class T> void Then(std::function<void(T &)> act)
    {
        FSteps.push_back({typeid(T).name(),
                          [](TForm &form) { return dynamic_cast<T *>(&form) != nullptr; },
                          [act](TForm &form) { act(static_cast<T &>(form)); }});
    }

    bool Done() const { return FSteps.empty() && FFailure.empty(); }
    const std::string &Failure() const { return FFailure; }

private:
    struct TStep {
        std::string Name;
        std::function<bool(TForm &)> Matches;
        std::function<void(TForm &)> Act;
    };

    void Tick()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!FFailure.empty()) {
            if (modal)
                modal->close(); // a form asks its close question; a message box closes
            return;
        }
        if (FSteps.empty() || FBusy)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (FWaitingSince == std::chrono::steady_clock::time_point{})
            FWaitingSince = now;
        TForm *form = modal ? FormOfWindow(modal) : nullptr;
        if (form && FSteps.front().Matches(*form)) {
            TStep step = std::move(FSteps.front());
            FSteps.pop_front();
            FWaitingSince = {};
            FBusy = true;
            std::weak_ptr<TForm *> token = form->Token();
            QMetaObject::invokeMethod(
                qApp,
                [this, step, token] {
                    FBusy = false;
                    if (TForm *f = FormOf<TForm>(token))
                        step.Act(*f);
                },
                Qt::QueuedConnection);
            return;
        }
        if (now - FWaitingSince > FLimit)
            FFailure = "no modal form for step " + FSteps.front().Name + " within the time limit";
    }

    std::chrono::milliseconds FLimit;
    std::deque<TStep> FSteps;
    std::chrono::steady_clock::time_point FWaitingSince{};
    bool FBusy = false; // a step's action is posted and has not run yet
    std::string FFailure;
    QTimer FTimer;
};

} // namespace qel::testing
