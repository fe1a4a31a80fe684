# cmake -DINPUT=file -DOUTPUT=file.cpp -P EmbedFile.cmake: writes defaultScenarioText() with the
# bytes of INPUT, whatever they contain.
file(READ "${INPUT}" content HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${content}")
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${INPUT}; do not edit.\n"
  "#include \"DefaultScenario.h\"\n\n"
  "namespace sim {\nnamespace {\n\nconstexpr unsigned char kBytes[] = {${bytes} 0};\n\n}  // namespace\n\n"
  "std::string_view defaultScenarioText() {\n"
  "    return {reinterpret_cast<const char*>(kBytes), sizeof kBytes - 1};\n}\n\n}  // namespace sim\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
