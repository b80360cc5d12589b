/*
 * Reads a job's options through its action's declarations. Each typed read first asks declared
 * whether the key is declared with that kind, then takes the value through the engine_options
 * readers. When that value is absent, it falls back to the declared default.
 */
#include "core/engine/engine_job.h"

#include "core/base/internal_error.h"
#include "core/engine/engine_options.h"

namespace sorvane {

const OptionField& EngineJob::declared(std::string_view key, OptionKind kind) const
{
    const OptionField* option = action.option(key);
    internalErrorIf(option == nullptr, action.id + " reads the undeclared option " + std::string(key));
    // A key that is declared but read as another kind is a caller error, so it fails here rather
    // than returning a default.
    internalErrorIf(option->kind != kind, action.id + " reads its option " + std::string(key) + " as another kind");
    return *option;
}

std::string EngineJob::text(std::string_view key) const
{
    const OptionField& option = declared(key, OptionKind::text);
    // value_or evaluates its argument in every case, so the default is converted even when the
    // option is present.
    return optionText(options, key).value_or(option.defaultValue.asText());
}

double EngineJob::number(std::string_view key) const
{
    const OptionField& option = declared(key, OptionKind::number);
    // optionReal also accepts an integer value, so an integer 3 reads as 3.0.
    return optionReal(options, key).value_or(option.defaultValue.asDouble());
}

std::int64_t EngineJob::integer(std::string_view key) const
{
    const OptionField& option = declared(key, OptionKind::integer);
    // A whole real such as 1600.0 reads as 1600, while 1600.5 falls back to the default.
    return optionInteger(options, key).value_or(option.defaultValue.asInt());
}

bool EngineJob::boolean(std::string_view key) const
{
    const OptionField& option = declared(key, OptionKind::boolean);
    const auto found = options.find(key);
    // Only a true boolean counts; a value such as 1 or "true" gives the default.
    if (found != options.end() && found->second.isBool())
        return found->second.asBool();
    return option.defaultValue.asBool();
}

std::optional<std::vector<std::int64_t>> EngineJob::pageList(std::string_view key) const
{
    // The field has no default, and nullopt means every page.
    declared(key, OptionKind::pageList);
    return optionIntegerList(options, key);
}

std::vector<std::pair<std::string, std::int64_t>> EngineJob::pageRotations(std::string_view key) const
{
    declared(key, OptionKind::pageRotations);
    return optionIntegerMap(options, key).value_or(std::vector<std::pair<std::string, std::int64_t>>{});
}

} // namespace sorvane
