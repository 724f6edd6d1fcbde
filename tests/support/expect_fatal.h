/*
 * Runs an action and turns the outcome into a gtest result whose failure text shows what was
 * thrown instead. Only FatalError is caught; another exception passes through to the caller.
 */
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "program/fatal.h"

namespace korvale::testing {

/// Whether `action` throws a FatalError with this message and cause.
inline ::testing::AssertionResult throws_fatal(const std::function<void()>& action,
                                               const std::string& message, const std::string& cause = {}) {
  try {
    action();
  } catch (const FatalError& error) {
    // Both texts must match exactly, so with the default `cause` an error that carries a cause
    // fails.
    if (error.what() == message && error.cause() == cause) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "threw \"" << error.what() << "\" / \"" << error.cause() << "\"";
  }
  return ::testing::AssertionFailure() << "threw nothing";
}

}  // namespace korvale::testing
