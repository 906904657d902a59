/*
 * Measures how one thread's CPU time divides between the graphics driver and the rest of the
 * program, slot by slot. Starting records where executable code is loaded, then arms a perf event
 * or, failing that, a POSIX timer. Each signal interrupts the thread, and the handler uses the
 * program counter and, where needed, the call stack to choose which of the current slot's two
 * counters to raise. Start it on the thread to be measured; the counts stay readable after
 * stopping, until the next start clears them.
 */
#include "CpuSampler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <vector>

namespace {

// 250 microseconds of the thread's CPU time, or 4000 samples for each second it is busy.
constexpr long kIntervalNanoseconds = 250000;
// Callers further out than this many frames, the handler's own included, are not looked at.
constexpr int kMaxFrames = 64;

struct SRange
{
    // Half-open: end is the first address past the range.
    std::uintptr_t begin = 0, end = 0;
    bool driver = false;
};

// Executable ranges of every loaded object, read once when sampling starts; the handler only reads it.
std::vector<SRange> s_ranges;
// The thread's task clock as a sampling perf event (an interval timer on the CPU clock only fires
// at the scheduler's ticks, too seldom here); the POSIX timer is the fallback.
int s_event = -1;
timer_t s_timer{};
bool s_timerMade = false;
volatile sig_atomic_t s_slot = kCpuSamplerIdle;
// Set before the event is disabled: an overflow signal still on its way must not arm it again.
volatile sig_atomic_t s_paused = 0;
// Atomic because the handler may interrupt the thread at any point, even while it reads or clears
// the counts.
std::atomic<long> s_driver[kCpuSamplerSlots];
std::atomic<long> s_engine[kCpuSamplerSlots];

bool IsDriverLibrary(const char* path)
{
    static const char* const kParts[] = {"libGL", "_dri.so", "libgallium", "libglapi", "libLLVM", "libX11",
                                         "libxcb", "libXext", "libXfixes", "libXxf86vm", "libdrm", "libxshmfence"};
    return std::any_of(std::begin(kParts), std::end(kParts),
                       [path](const char* part) { return std::strstr(path, part) != nullptr; });
}

int AddObject(dl_phdr_info* info, std::size_t, void*)
{
    // The main program is reported with an empty name, which matches no driver part and so counts
    // as the engine's side.
    const char* name = info->dlpi_name ? info->dlpi_name : "";
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD || (header.p_flags & PF_X) == 0)
            continue;
        // Segment addresses in the header are relative to where the object was loaded.
        const std::uintptr_t begin = info->dlpi_addr + header.p_vaddr;
        s_ranges.push_back({begin, begin + header.p_memsz, IsDriverLibrary(name)});
    }
    return 0;
}

// -1: in no loaded object (compiled shader code); 0: the engine's side; 1: the driver's.
int Classify(std::uintptr_t address)
{
    for (const SRange& range : s_ranges)
        if (address >= range.begin && address < range.end)
            return range.driver ? 1 : 0;
    return -1;
}

void OnSample(int, siginfo_t*, void* context)
{
    // Read once, so the value checked is the value used as an index.
    const int slot = s_slot;
    if (slot < 0 || slot >= kCpuSamplerSlots)
        return;
    // The interrupted code may be about to read errno, so the handler must leave it as it was.
    const int savedErrno = errno;
    const auto pc = std::uintptr_t(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
    int kind = Classify(pc);
    // Only code on the engine's side needs the stack walk: a shared helper such as memcpy counts
    // as the driver's when a driver function is among its callers. An address in no known object
    // already counts as the driver's.
    if (kind == 0) {
        // The handler's own frames come first; the interrupted code's start at its program counter.
        void* frames[kMaxFrames];
        const int count = backtrace(frames, kMaxFrames);
        int i = 0;
        // If the program counter is not among the frames, i ends at count, the next loop does not
        // run and the sample stays the engine's.
        while (i < count && std::uintptr_t(frames[i]) != pc)
            ++i;
        // A return address points after its call and may lie just past the caller's range, so the
        // lookup uses the byte before it.
        for (++i; i < count && kind == 0; ++i)
            if (Classify(std::uintptr_t(frames[i]) - 1) == 1)
                kind = 1;
    }
    (kind == 0 ? s_engine : s_driver)[slot].fetch_add(1, std::memory_order_relaxed);
    errno = savedErrno;
}

void OnEventSample(int signal, siginfo_t* info, void* context)
{
    const int savedErrno = errno;
    // The event disables itself after each overflow; armed again for one more.
    if (s_event >= 0 && !s_paused)
        ioctl(s_event, PERF_EVENT_IOC_REFRESH, 1);
    errno = savedErrno;
    if (s_slot >= 0)
        OnSample(signal, info, context);
}

bool StartTaskClockEvent(pid_t thread)
{
    perf_event_attr attr{};
    attr.size = sizeof attr;
    attr.type = PERF_TYPE_SOFTWARE;
    attr.config = PERF_COUNT_SW_TASK_CLOCK;
    // The task clock counts nanoseconds, so the period is a time and not a number of events.
    attr.sample_period = kIntervalNanoseconds;
    attr.disabled = 1;
    attr.exclude_kernel = 1;
    attr.exclude_hv = 1;
    // Process 0 and CPU -1 mean the calling thread, on whichever CPU it runs.
    s_event = int(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
    if (s_event < 0)
        return false;
    struct sigaction action{};
    action.sa_sigaction = OnEventSample;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    // Installed before the event is armed, since SIGIO without a handler ends the process.
    sigaction(SIGIO, &action, nullptr);
    f_owner_ex owner{F_OWNER_TID, thread};
    fcntl(s_event, F_SETFL, O_ASYNC);
    fcntl(s_event, F_SETSIG, SIGIO);
    // Directs the signal to this one thread; the handler must interrupt the code being measured,
    // not another thread's.
    fcntl(s_event, F_SETOWN_EX, &owner);
    ioctl(s_event, PERF_EVENT_IOC_RESET, 0);
    // Enables the event for a single overflow; OnEventSample renews it each time.
    ioctl(s_event, PERF_EVENT_IOC_REFRESH, 1);
    return true;
}

} // namespace

bool StartCpuSampler()
{
    for (int i = 0; i < kCpuSamplerSlots; ++i) {
        s_driver[i] = 0;
        s_engine[i] = 0;
    }
    // A sampler already running keeps its clock; only the counts above start again.
    if (s_timerMade || s_event >= 0)
        return true;
    s_ranges.clear();
    // Objects loaded after this point have no range, so Classify gives -1 for their code.
    dl_iterate_phdr(AddObject, nullptr);
    // The first backtrace loads the unwinder; it must not happen inside the handler.
    void* frames[4];
    backtrace(frames, 4);

    const pid_t thread = pid_t(syscall(SYS_gettid));
    if (StartTaskClockEvent(thread))
        return true;
    struct sigaction action{};
    action.sa_sigaction = OnSample;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPROF, &action, nullptr);

    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = SIGPROF;
    event._sigev_un._tid = thread;
    // This clock advances only while the calling thread runs, so time spent waiting yields no
    // samples.
    if (timer_create(CLOCK_THREAD_CPUTIME_ID, &event, &s_timer) != 0) {
        std::cerr << "velmar-bench: cannot make the CPU sampling timer\n";
        return false;
    }
    std::cerr << "velmar-bench: no perf event for sampling; the CPU timer samples at the scheduler's ticks only\n";
    s_timerMade = true;
    itimerspec interval{};
    interval.it_interval.tv_nsec = kIntervalNanoseconds;
    // A first expiry of zero would leave the timer disarmed.
    interval.it_value.tv_nsec = kIntervalNanoseconds;
    timer_settime(s_timer, 0, &interval, nullptr);
    return true;
}

// The signal handlers stay installed, so a signal arriving late does not meet the default action,
// which would end the process.
void StopCpuSampler()
{
    s_slot = kCpuSamplerIdle;
    if (s_event >= 0) {
        ioctl(s_event, PERF_EVENT_IOC_DISABLE, 0);
        close(s_event);
        s_event = -1;
    }
    if (s_timerMade) {
        timer_delete(s_timer);
        s_timerMade = false;
    }
}

void SetCpuSamplerSlot(int slot)
{
    s_slot = slot;
}

void PauseCpuSampler(bool paused)
{
    s_paused = paused;
    if (s_event >= 0) {
        // Resuming allows one overflow, after which the handler arms the event again by itself.
        ioctl(s_event, paused ? PERF_EVENT_IOC_DISABLE : PERF_EVENT_IOC_REFRESH, paused ? 0 : 1);
    } else if (s_timerMade) {
        // Left all zero, this disarms the timer, which is how the fallback pauses.
        itimerspec interval{};
        if (!paused) {
            interval.it_interval.tv_nsec = kIntervalNanoseconds;
            interval.it_value.tv_nsec = kIntervalNanoseconds;
        }
        timer_settime(s_timer, 0, &interval, nullptr);
    }
}

SCpuSamples GetCpuSamples(int slot)
{
    // A slot out of range reads as no samples, just as the handler counts nothing for it.
    if (slot < 0 || slot >= kCpuSamplerSlots)
        return {};
    return {s_driver[slot].load(), s_engine[slot].load()};
}
