#pragma once
// What the Firebird driver's source files share and nobody else needs: the client's
// master interface, a status that throws, the character sets values travel in, and the
// binding of a statement's parameters.
#include <firebird/Interface.h>

#include <string>
#include <vector>

#include "dbclient/dbc.connection.h"

namespace dbc::fb {

inline constexpr unsigned kCharsetOctets = 1;
inline constexpr unsigned kCharsetUtf8 = 4;

inline Firebird::IMaster *master() {
  static Firebird::IMaster *m = Firebird::fb_get_master_interface();
  return m;
}

// A status object that throws FbException on error; disposed with the wrapper.
class Status {
 public:
  Status() : status_(master()->getStatus()), wrapper_(status_) {}
  ~Status() { status_->dispose(); }
  Status(const Status &) = delete;
  Status &operator=(const Status &) = delete;
  Firebird::ThrowStatusWrapper *operator&() { return &wrapper_; }

 private:
  Firebird::IStatus *status_;
  Firebird::ThrowStatusWrapper wrapper_;
};

[[noreturn]] inline void raise_usage(const std::string &message) { throw Error::make(kErrorUsage, message); }

// The input message of a prepared statement filled with the parameters' values, into
// buffer; null when the statement takes none. A value that goes as a BLOB of its own
// is written in tra through attachment. The caller releases the metadata.
Firebird::IMessageMetadata *bind_params(Firebird::IAttachment *attachment, Firebird::IStatement *statement,
                                        const std::vector<const Param *> &params, std::vector<unsigned char> &buffer,
                                        Firebird::ITransaction *tra);

}  // namespace dbc::fb
