/*
 * Holds a mutex-guarded table with one row per catalogue entry and fills it from the store through
 * Read. ChooseEnvironment and Refresh read on the caller's thread; if the store is busy, m_retry
 * repeats the same Read until one succeeds, then m_readOnceFree runs. Both callbacks are called
 * with m_lock released.
 */
#include "app/StoredVersions.h"

#include <map>
#include <utility>

#include <wx/log.h>

#include "app/DeviceCatalog.h"
#include "store/FirmwareStore.h"

StoredVersions::StoredVersions(FirmwareStore& store, std::function<void(int)> changed,
                               std::function<void()> readOnceFree, Clock& clock)
    : m_store(store), m_changed(std::move(changed)), m_readOnceFree(std::move(readOnceFree)),
      m_retry(kStoreRetryMs, [this] {
          if (!Read()) return false;
          m_readOnceFree();
          return true;
      }, clock) {
    // Rows are made only here: Set updates a matching row and never adds one.
    for (const CatalogEntry& entry : kCatalog) m_versions.push_back({entry.key, "", true});
}

void StoredVersions::ChooseEnvironment(const std::string& key) {
    bool held;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // After a busy read m_environment is empty, so choosing the same key again still triggers
        // a read.
        held = m_environment == key;
    }
    m_store.SetEnvironment(key);
    if (!held) Refresh();
}

void StoredVersions::Refresh() {
    if (!Read() && m_retry.Start())
        wxLogWarning("The firmware store is locked by another program: stored versions are unknown until it is free");
}

bool StoredVersions::Read() {
    const std::string environment = m_store.GetEnvironment();
    std::map<std::string, std::string> versions;
    const bool busy = m_store.ReadLatestVersions(environment, versions) == STORE_BUSY;
    for (const CatalogEntry& entry : kCatalog) {
        const auto found = versions.find(entry.key);
        // A type missing from a successful read becomes "" but known, meaning nothing is stored; a
        // busy store makes it unknown.
        Set(entry.key, found == versions.end() ? "" : found->second, !busy);
    }
    std::lock_guard<std::mutex> hold(m_lock);
    m_environment = busy ? "" : environment;
    return !busy;
}

void StoredVersions::Set(const std::string& name, const std::string& version, bool known) {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        for (StoredVersion& stored : m_versions)
            if (stored.key == name) {
                stored.version = version;
                stored.known = known;
            }
    }
    // Called outside the lock because m_lock is not recursive: a listener calling Version or Known
    // would otherwise deadlock.
    m_changed(GetDeviceType(name));
}

std::string StoredVersions::Version(const std::string& name) const {
    std::lock_guard<std::mutex> hold(m_lock);
    for (const StoredVersion& stored : m_versions)
        if (stored.key == name) return stored.version;
    return "";
}

bool StoredVersions::Known(const std::string& name) const {
    std::lock_guard<std::mutex> hold(m_lock);
    for (const StoredVersion& stored : m_versions)
        if (stored.key == name) return stored.known;
    return true;
}
