#include "host/host.h"
#include "host/virtual/virtual_host.h"

std::unique_ptr<Host> make_host(const HostOptions& options) {
    return std::make_unique<VirtualHost>(options);
}
