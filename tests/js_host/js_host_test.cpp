/*
 * Checks the generated JavaScript host against the tables of host methods and native callbacks.
 * The loops walk the tables themselves, so a new row is covered without a change here. Text is
 * matched exactly, down to spaces and quotes.
 */
#include "tools/js_host/js_host.h"

#include <gtest/gtest.h>

#include "host/host_methods.h"

namespace {

TEST(JsHost, EveryHostMethodAndNativeCallbackHasItsFunction) {
    std::string error;
    const std::string script = js_host::hostScript(error);
    ASSERT_EQ(error, "");
    for (const HostMethods::Method& method : HostMethods::kMethods) {
        // The row's comment must open a doc block and be followed by a full stop.
        EXPECT_NE(script.find(std::string("  /** ") + method.comment + "."), std::string::npos) << method.name;
        EXPECT_NE(script.find(std::string("  ") + method.name + ": { className: '" + method.className +
                              "', signature: '" + method.signature + "'"),
                  std::string::npos)
            << method.name;
    }
    for (const HostMethods::Callback& callback : HostMethods::kCallbacks) {
        // The native result is compared with the number 1, so the page gets a real boolean.
        EXPECT_NE(script.find(std::string("    ") + callback.name + "() { return call('" + callback.name + "') === 1; }"),
                  std::string::npos)
            << callback.name;
    }
    // Parameters are named as the Java side names them, and the return type decides the answer.
    EXPECT_NE(script.find("  confirmMessage(arg1, arg2, arg3) { return this.lacks('confirmMessage'); }"), std::string::npos);
    EXPECT_NE(script.find("  isReadyVideo: { className: 'jp/quorvane/enazo/AppActivity', signature: '()Z', returns: 'boolean' }"),
              std::string::npos);
    EXPECT_NE(script.find("Posts \"adstir_callback_sccess\"."), std::string::npos);
}

}  // namespace
