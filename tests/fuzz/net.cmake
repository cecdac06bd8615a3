# Every parser of what the update client receives: DNS replies, HTTP responses, the update index, ZIP archives,
# PPPoE frames and PPP packets.
if(TARGET quor_net)
  quor_fuzz_target(dns_response SOURCE dns_response_fuzz.cpp DEPENDS base net)
  quor_fuzz_target(http_response SOURCE http_response_fuzz.cpp DEPENDS base net)
  quor_fuzz_target(update_index SOURCE update_index_fuzz.cpp DEPENDS base net)
  quor_fuzz_target(zip_archive SOURCE zip_archive_fuzz.cpp DEPENDS base net)
  quor_fuzz_target(pppoe_frame SOURCE pppoe_frame_fuzz.cpp DEPENDS base net)
  quor_fuzz_target(ppp_packet SOURCE ppp_packet_fuzz.cpp DEPENDS base net)
endif()
