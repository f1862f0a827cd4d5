#pragma once

// The permanent objects of the program and the one order in which they are created. Each
// subsystem provides the factory of its objects; the start-up creates those that are provided,
// always in this order, and destroys them in reverse order at the very end.

#include <QList>
#include <QObject>
#include <QPointer>

#include <array>
#include <exception>
#include <functional>

namespace pravel {

enum class Permanent {
    Data1,
    ParameterData,
    MainForm,
    frmEnter,
    frmFind,
    frmOpen,
    frmPreview,
    frmChange,
    frmCreFldr,
    frmWLConvert,
    ParamLog,
    speLang,
    speNotify,
    ParamVesko,
    ParameterTarsel,
    ParameterDravon,
    ParamWLe10,
    ParamWLess,
    ParamWLess207,
    ParamWLess211,
    ParamOrigWLess,
    ParamWLessKRV,
    ParameterTarselOrig,
    ParameterTarselXL,
    ParamWLeGPRS,
    ParamWLe10Orig,
    ParamWLe10Zyb,
};
inline constexpr int kPermanentCount = int(Permanent::ParamWLe10Zyb) + 1;

const char* PermanentName(Permanent object);

// Raised by a factory to end the start-up quietly, for example when another copy of the program
// already runs: the program ends with the code, showing nothing more.
class StartupEnded : public std::exception {
public:
    explicit StartupEnded(int exitCode) : exitCode_(exitCode) {}
    int ExitCode() const { return exitCode_; }
    const char* what() const noexcept override { return "start-up ended"; }

private:
    int exitCode_;
};

class StartupSequence {
public:
    using Factory = std::function<QObject*()>;

    StartupSequence() = default;
    ~StartupSequence();
    StartupSequence(const StartupSequence&) = delete;
    StartupSequence& operator=(const StartupSequence&) = delete;

    void Provide(Permanent object, Factory factory);
    bool IsProvided(Permanent object) const;

    // Creates every provided object in order. A factory that raises stops the start-up: the
    // error passes to the caller and the objects created so far stay.
    void Run();
    QObject* Instance(Permanent object) const;
    // The objects created, in creation order.
    const QList<Permanent>& Created() const { return created_; }
    // Runs first when the objects are destroyed: the program's own threads end there, while
    // every object they may reach is still alive.
    void SetBeforeDestroy(std::function<void()> fn) { beforeDestroy_ = std::move(fn); }
    // Destroys the created objects in reverse order.
    void Destroy();

private:
    std::function<void()> beforeDestroy_;
    std::array<Factory, kPermanentCount> factories_{};
    std::array<QPointer<QObject>, kPermanentCount> instances_{};
    QList<Permanent> created_;
};

}  // namespace pravel
