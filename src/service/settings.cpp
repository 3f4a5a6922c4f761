/*
 * Defines the process-wide settings record and listen flag, and renders the record as the text of
 * the settings log line.
 */
#include "service/settings.h"

namespace vbx {

ConfigINI configIni;
bool listenOnAllAddresses = false;

std::string ConfigINI::ToText() const {
  // The order here must match the declaration order that ToText promises. An empty path still
  // takes its slot, so "0", "", "x" gives "{0  x}" with two blanks.
  const std::string fields[] = {std::to_string(m_Type),
                                std::to_string(m_AjaxType),
                                std::to_string(m_AjaxPort),
                                m_AjaxCrtName,
                                m_AjaxPemName,
                                std::to_string(m_WSType),
                                std::to_string(m_WSPort),
                                m_WSCrtName,
                                m_WSPemName,
                                std::to_string(m_UploadType),
                                std::to_string(m_verify),
                                m_UploadCAName,
                                m_UploadCrtName,
                                m_UploadPemName};
  std::string text = "{";
  for (size_t i = 0; i < std::size(fields); ++i) {
    if (i > 0) text += ' ';
    text += fields[i];
  }
  text += '}';
  return text;
}

}  // namespace vbx
