// SPDX-License-Identifier: Apache-2.0
#pragma once
// Preference store port: integers and strings kept across runs. Every write is committed before
// the call returns.

#include <string>

namespace sc {

class IPreferences {
public:
    virtual ~IPreferences() = default;
    virtual int GetInt(const std::string& key, int defaultValue = 0) const = 0;
    virtual void SetInt(const std::string& key, int value) = 0;
    virtual std::string GetString(const std::string& key,
                                  const std::string& defaultValue = "") const = 0;
    virtual void SetString(const std::string& key, const std::string& value) = 0;
    virtual bool HasKey(const std::string& key) const = 0;
    virtual void DeleteKey(const std::string& key) = 0;
};

}  // namespace sc
