#include "foundation/serializers/serializer_fixtures.h"

#include "moc_serializer_fixtures.cpp"
