#pragma once

#include "components/login/ClientLoginThreadDS.h"

// Where the local ID-card signing service listens.
inline const QString kIdCardReaderURL = QStringLiteral("http://127.0.0.1:8084/sign_kta_cms");

// One ID-card login: as the signature login, with the card signing the temporary key.
class TClienLoginThreadIDCard : public TClienLoginThreadSigned
{
public:
    using TGetDataFromLoginComponent = std::function<void(
        QString &SoftwareID, QString &Version, QString &LoginURL, soap::TransportSettings &Transport)>;

    TClienLoginThreadIDCard(TGetDataFromLoginComponent AGetDataFromComponent,
                            TSendDataToLoginComponenent ASendDataToComponent,
                            TSendErrorToLoginComponent ASendErrorToComponent);

protected:
    void GetInputs() override;
    // The card's signature text, with its provider type in front.
    void SignTempKey() override;

private:
    std::int32_t FProviderType = 0;
    TGetDataFromLoginComponent FGetDataFromComponent;
};
