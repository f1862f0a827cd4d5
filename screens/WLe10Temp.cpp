#include "screens/WLe10Temp.h"

namespace pravel::wle10 {

BitAddresses& Addresses()
{
    static BitAddresses addresses;
    return addresses;
}

}  // namespace pravel::wle10
