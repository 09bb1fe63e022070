#pragma once
// The latest stored version of each device type for the environment in use, read from the
// firmware store. While another program holds the store, the versions are unknown (empty,
// and no update is offered) and are read again every kStoreRetryMs off the caller's thread.

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/BackgroundRetry.h"
#include "lib/clock/Clock.h"

class FirmwareStore;

// How often stored versions are read again while another program holds the store locked.
inline constexpr Deadline kStoreRetryMs{"kStoreRetryMs", 2000};

class StoredVersions {
public:
    // changed is called with a device type each time its version was set; readOnceFree after
    // a retry read the versions of a store that had been held. Both from any thread.
    StoredVersions(FirmwareStore& store, std::function<void(int type)> changed, std::function<void()> readOnceFree,
                   Clock& clock = SystemClock());
    StoredVersions(const StoredVersions&) = delete;
    StoredVersions& operator=(const StoredVersions&) = delete;

    // Has the store use the environment key; its versions are read unless they are the ones held.
    void ChooseEnvironment(const std::string& key);
    // Reads the versions again; when the store is held, retries until it is free.
    void Refresh();
    void Set(const std::string& name, const std::string& version, bool known = true);
    // "" when none is stored (or while the store cannot be read).
    std::string Version(const std::string& name) const;
    // False while the store cannot be read.
    bool Known(const std::string& name) const;
    // Ends the retries; the retry thread is joined.
    void Stop() { m_retry.Stop(); }

private:
    // False when the store is held by another program.
    bool Read();

    struct StoredVersion {
        std::string key;
        std::string version;
        bool known = true;
    };

    FirmwareStore& m_store;
    const std::function<void(int)> m_changed;
    const std::function<void()> m_readOnceFree;
    mutable std::mutex m_lock;
    std::vector<StoredVersion> m_versions;
    std::string m_environment;  // whose versions m_versions holds; empty: none
    BackgroundRetry m_retry;    // declared last: its thread uses everything above
};
