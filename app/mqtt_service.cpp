#include "app/mqtt_service.h"

#include "mqtt/mqtt_client.h"

namespace {

class MqttService : public Service {
 public:
  explicit MqttService(std::unique_ptr<MqttClient> client) : client_(std::move(client)) {}

  std::string name() const override { return "MQTT client"; }
  bool start(const ServiceStart&, std::string&) override {
    client_->start();  // Connects in the background: the panel runs without the broker.
    return true;
  }
  // The closed panel's last values, then "offline", then the disconnect.
  void sayGoodbye() override {
    if (client_) client_->stop();
  }
  void stop() override { client_.reset(); }

 private:
  std::unique_ptr<MqttClient> client_;
};

}  // namespace

std::unique_ptr<Service> MakeMqttService(PanelAccess& panel, const MqttSettings& settings,
                                         std::string& error) {
  auto client = MqttClient::Create(panel, settings, error);
  if (!client) return nullptr;
  return std::make_unique<MqttService>(std::move(client));
}
