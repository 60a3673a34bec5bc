// SPDX-License-Identifier: Apache-2.0
#pragma once
// Preference store port: integers and strings kept across runs. Every write is committed before
// the call returns.

#include <stdexcept>
#include <string>

namespace sc {

// The store cannot be opened or written (folder not creatable, file not writable, disk full).
class PreferencesError : public std::runtime_error {
public:
    explicit PreferencesError(const std::string& what, bool noSpace = false)
        : std::runtime_error(what), noSpace_(noSpace) {}
    // The disk the store is on is full.
    bool NoSpace() const { return noSpace_; }

private:
    bool noSpace_;
};

class IPreferences {
public:
    virtual ~IPreferences() = default;
    virtual int GetInt(const std::string& key, int defaultValue = 0) const = 0;
    // Throws PreferencesError when the store cannot be written.
    virtual void SetInt(const std::string& key, int value) = 0;
    virtual std::string GetString(const std::string& key,
                                  const std::string& defaultValue = "") const = 0;
    virtual void SetString(const std::string& key, const std::string& value) = 0;
    virtual bool HasKey(const std::string& key) const = 0;
    virtual void DeleteKey(const std::string& key) = 0;

    // Stores `value` under `key` only when it is greater than the int stored there (nothing, or
    // a string, counts as 0): a best score. True when it was stored. A store shared with other
    // processes compares and writes in one step, so a higher value written meanwhile stays.
    virtual bool RaiseInt(const std::string& key, int value) {
        if (value <= GetInt(key, 0)) return false;
        SetInt(key, value);
        return true;
    }
    // False when writes are kept for this run only (the store's folder cannot be written).
    virtual bool Saves() const { return true; }
};

}  // namespace sc
